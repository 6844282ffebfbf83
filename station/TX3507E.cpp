/*
 * Draws a posted recipe into a status pop-up and closes the pop-up when its time runs out. Loading
 * resets the state and reads the fabric setting, activation fills the fixed texts and sets the
 * timer interval, and from then on each tick both counts down and looks for a posted record
 * number. When there is one, the tick blanks the grid and printa reads the record into the shared
 * recipe buffer, from which showLine fills the rows. The target grams that showLine returns add up
 * to the sum from which the remaining water is worked out.
 */
#include "station/TX3507E.h"

#include "store/MachineTables.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "platform/Yield.h"
#include "store/DoseArithmetic.h"
#include "store/MessageFiles.h"
#include "store/RecipeStore.h"
#include "store/SettingsDatabase.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

constexpr int32_t kRowTop = 120;
constexpr int32_t kRowHeight = 240;
constexpr int32_t kFooterTop = 3720;
constexpr int32_t kHeaderTop = 4080;
constexpr int32_t kHeaderPitch = 300;
constexpr int16_t kGeneralFile = 44;
constexpr int16_t kFabricOffRecord = 41;

QString shown(double v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }

}  // namespace

TX3507E::TX3507E(WindowManager& windows, const RecipeStatusServices& services)
    : Form(windows, QStringLiteral("TX3507E")), s_(services) {
    onLoad([this] { Form_Load(); });
    onActivate([this] { Form_Activate(); });
    Timer1.onTimer([this] { Timer1_Timer(); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Label2.onClick([this](int i) { Label2_Click(i); });
    Label5.onClick([](int) {});
}

void TX3507E::design() {
    setBackColor(0);
    setGeometry(left(), top(), 5400, 6600);
    auto cell = [](int32_t left, int32_t top, int32_t width) {
        return ControlSpec::at(left, top, width, kRowHeight - 15).withFore(15).withBack(0).withFont(8);
    };
    for (int i = 0; i < kLines; ++i) {
        // The last row starts at 120 + 240 * 14 = 3480 and is 225 high, so it ends at 3705, just
        // above the footer at 3720. More lines or taller rows need the footer and header moved
        // down too.
        const int32_t top = kRowTop + kRowHeight * i;
        Label4.create(i, cell(120, top, 345).withCaption(QString::number(i + 1)).withFore(7).aligned(Alignment::Right));
        Label5.create(i, cell(480, top, 1215));
        Label6.create(i, cell(1680, top, 855).aligned(Alignment::Right));
        Label7.create(i, cell(2520, top, 495).aligned(Alignment::Right));
        Label8.create(i, cell(3000, top, 735).aligned(Alignment::Right));
        Label9.create(i, cell(3720, top, 735).aligned(Alignment::Right).withFore(14));
        Label1.create(i, cell(4440, top, 735).aligned(Alignment::Right).withFore(11));
    }
    Label2.create(7, cell(120, kFooterTop, 1500).withCaption(QStringLiteral("加水")));
    Label2.create(8, cell(1680, kFooterTop, 855).aligned(Alignment::Right));
    Label2.create(9, cell(3000, kFooterTop, 735).aligned(Alignment::Right));
    Label2.create(10, cell(4440, kFooterTop, 735).aligned(Alignment::Right).withFore(14));
    for (int k = 0; k <= 5; ++k) {
        const int32_t top = kHeaderTop + kHeaderPitch * k;
        Label2.create(k, cell(120, top, 1500).withFore(7));
        Label3.create(k, cell(1680, top, 2220));
    }
    Label2.create(6, cell(3960, 4200, 1215).withFore(7).aligned(Alignment::Right));
    Label2.create(11, cell(3960, 4560, 1215).withFore(11).aligned(Alignment::Right));
    Label2.create(12, cell(1680, 5880, 2220));
    Command1.create(0, ControlSpec::at(3960, 5760, 1215, 420));
}

QString TX3507E::text(const QByteArray& field) const { return s_.tables.recordText.decode(trimBlanks(field)); }

void TX3507E::Form_Load() {
    move((screenWidth() - width()) / 2, (screenHeight() - height()) / 2 + 2400);
    // Without a posted record there is nothing to show, so the form unloads before touching its
    // state.
    if (s_.statusRecipeNumber < 1) {
        unload();
        return;
    }
    popupShownAt = 0;
    popupPinned = 0;
    popupFabricOff = 0;
    try {
        const QByteArray r = s_.settings.readText(kGeneralFile, kFabricOffRecord);
        // The setting counts only behind a leading "**" and within 10..90: "**50" gives 50, while
        // "**05" gives 0. printa only tests whether it is above 0.
        if (r.left(2) == "**") {
            popupFabricOff = toInt16Or(leadingValue(r.mid(2, 2)), 0);
            if (popupFabricOff > 90 || popupFabricOff < 10) popupFabricOff = 0;
        }
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "TX3507E: settings file 44 record 41 not read:" << e.what();
    }
}

void TX3507E::Form_Activate() {
    pvbvb();
    Timer1.setInterval(1);
}

void TX3507E::pvbvb() {
    // One text that fails to load skips those after it, but the recipe can still be shown.
    try {
        setCaption(s_.messages.message(kCaptionText));
        for (int k = 0; k <= 5; ++k) Label2[k].setCaption(s_.messages.message(int16_t(kFirstHeadingText + k)));
        Command1[0].setCaption(s_.messages.message(kCloseText));
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "TX3507E: captions not read:" << e.what();
    }
}

void TX3507E::Timer1_Timer() {
    const float now = s_.clock.secondsSinceMidnight();
    // Stays 0 until the first recipe is taken up, so no countdown runs before that.
    if (popupShownAt > 0) {
        const float t = std::fabs(now - popupShownAt);
        if (popupPinned == 0) {
            Label2[11].setCaption(shown(kOpenSeconds - t, "#0"));
            if (t > kOpenSeconds) {
                unload();
                // Leaves at once, so that nothing below draws on the closed form.
                return;
            }
        }
    }
    if (s_.statusRecipeNumber > 0) {
        popupShownAt = now;
        Label3[0].setCaption(QString());
        // Label1 is not in this list because showLine sets it for every row, used or not.
        for (LabelArray* a : {&Label5, &Label6, &Label7, &Label8, &Label9})
            a->forEach([](Label& l) { l.setCaption(QString()); });
        Label2[8].setCaption(QString());
        printa();
        s_.yielder.yieldNow();
    }
}

void TX3507E::Command1_Click(int) { unload(); }

// The pin also holds for recipes posted later; only loading the form resets it.
void TX3507E::Label2_Click(int) { popupPinned = 1; }

void TX3507E::printa() {
    const int32_t n = s_.statusRecipeNumber;
    Label2[6].setCaption(shown(n, "##0"));
    int16_t rec = toInt16Or(n, 0), err = 0;
    // With no activeStore callback set, the waiting store is read, as for any answer other than 1.
    const int16_t store = s_.activeStore && s_.activeStore() == 1 ? RecipeStore::kMain : RecipeStore::kWaiting;
    // A failed read leaves a blank record, which shows as an empty recipe.
    s_.recipes.accessRecipeStore(RecipeStore::kRead, rec, store, err);
    // On an error code the number stays posted, so the next tick reads the record again.
    if (err > 0) return;
    // Cleared through the reference in the services, so the poster sees the recipe as taken and
    // the next tick does not draw it again.
    s_.statusRecipeNumber = 0;
    const RecipeRecord& r = s_.recipes.recipeBuffer;

    Label3[0].setCaption(text(r.code));
    Label3[1].setCaption(text(r.material));
    Label3[2].setCaption(shown(leadingValue(r.totalBath), "##0.0"));
    Label3[3].setCaption(shown(leadingValue(r.fabricWeight), "#0.0#"));
    Label3[4].setCaption(shown(leadingValue(r.liquorRatio), "####0.0#"));
    Label3[5].setCaption(shown(leadingValue(r.volume), "####0"));
    Label2[12].setCaption(text(r.technician));

    float sum = 0;
    for (int i = 0; i < kLines; ++i) sum += showLine(i);

    const float fabric = popupFabricOff > 0 ? float(leadingValue(r.fabricWeight)) : 0.0f;
    const float waterField = float(leadingValue(r.water));
    // Water is what the bath still lacks after the ingredients and, if the setting is on, the
    // fabric. A bath of 100 with a sum of 12.5 and fabric of 10 leaves 77.5, or 87.5 with the
    // setting off. A water field below kNoWater forces 0 instead.
    float water = float(leadingValue(r.totalBath)) - sum - fabric;
    if (waterField < kNoWater) water = 0;
    Label2[8].setCaption(shown(water, "###0.0#"));
    Label2[10].setCaption(shown(sum, "###0.0#"));
    Label2[9].setCaption(shown(waterField < 0 ? 0.0f : waterField, "###0.0#"));
    // A negative result means the ingredients already exceed the bath, which the changed
    // background marks.
    Label2[7].setBackColor(water >= 0 ? 0 : 12);
}

float TX3507E::showLine(int i) {
    const RecipeRecord& r = s_.recipes.recipeBuffer;
    Label1[i].setCaption(QStringLiteral("~"));
    const QByteArray name = trimBlanks(r.ingredientCodes[size_t(i)]);
    const float nominal = r.nominalValue(i + 1);
    // Written as a negated test so that a NaN amount also counts as an unused line. Such a line
    // keeps its "~" and adds nothing to the sum.
    if (!(nominal > 0) || name.isEmpty()) return 0;
    Label5[i].setCaption(s_.tables.recordText.decode(name));
    Label6[i].setCaption(shown(nominal, "#0.0####"));

    float weight = float(leadingValue(r.fabricWeight));
    // The choice starts from the pair stored in the recipe; a bottle still at 0 or below after the
    // call gives the row the warning colour.
    int16_t bottle = r.preferredPair(i + 1);
    QByteArray kind, unit, unitRaw;
    float conc = 0, grams = 0;
    try {
        chooseBottleAndAmount(s_.ingredients, s_.tables, name, nominal, weight, float(leadingValue(r.totalBath)),
                              kind, unit, unitRaw, bottle, conc, grams);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "TX3507E: line" << i + 1 << "of recipe" << text(r.code) << "not judged:" << e.what();
        return 0;
    }
    // A single NaN or infinite amount would otherwise spread through the sum into the water
    // figure.
    if (!std::isfinite(grams)) grams = 0;
    const int colour = bottle > 0 ? 0 : 12;
    Label5[i].setBackColor(colour);
    Label7[i].setBackColor(colour);
    Label7[i].setCaption(shown(bottle, "##0"));
    Label8[i].setCaption(shown(grams, "#0.00"));
    Label9[i].setCaption(shown(grams, "#0.00"));

    const float real = r.realValue(i + 1);
    if (real > 0) {
        // The dispensed grams follow from the ratio of real to nominal value. With nominal 2, real
        // 1.98 and a target of 10 g, 9.9 g were dispensed; the 0.1 g difference is above 0.025, so
        // the row shows "1.0%". Beyond 2 % Label9 keeps the target grams set above.
        const float dispensed = real / nominal * grams;
        const float diff = grams - dispensed;
        if (diff <= kExactWithin) {
            Label9[i].setCaption(shown(diff, "#0.00"));
        } else if (grams > 0) {
            const float p = std::fabs(diff) / grams * 100;
            if (p <= kPercentWithin) Label9[i].setCaption(shown(p, "#0.0") + QStringLiteral("%"));
        }
        Label1[i].setCaption(shown(real, "#0.0###"));
    }
    return grams;
}

}  // namespace qv
