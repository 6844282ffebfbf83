/*
 * Edits twenty bottle numbers in two groups of ten, stored in one settings file. Entry e of group
 * g, both counted from 0, sits in box g * 10 + e, and the boxes follow the file's records in that
 * order. The constructor hands boxes, buttons and code box to the SetupScreen base, which calls
 * back into checkEntry. Loading and saving each build the record list, and the two must stay the
 * same or values would return to other records.
 */
#include "setup/QV09I.h"

#include "platform/Values.h"
#include "editing/SetupLog.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

constexpr int kTop = 480, kRowPitch = 390, kRowHeight = 345;
// Group 0 starts at 240 and group 1 at 2400; design uses groupLeft(2), 4560, as the right edge for
// the form's width.
constexpr int groupLeft(int g) { return 240 + g * 2160; }
constexpr int kBottomTop = kTop + 10 * kRowPitch + 180;

}  // namespace

QV09I::QV09I(WindowManager& windows, const SetupServices& services)
    : SetupScreen(windows, QStringLiteral("QV09I"), services) {
    usePattern({.boxes = &Text1,
                .buttons = &Command1,
                .codeBox = kCodeBox,
                .lastBoxes = {kEntries - 1, kCodeBox},
                .lastEnter = LastEnter::SaveIfEnabled,
                .keepsOldText = true,
                .codeUnlocks = {1}});
    onLoad([this] { Form_Load(); });
    Label1.onClick([this](int i) { Label1_Click(i); });
    Command1.onClick([this](int i) { Command1_Click(i); });
}

void QV09I::design() {
    setCaption(QStringLiteral("Form1"));
    setGeometry(0, 0, groupLeft(2) + 120, kBottomTop + 1400);
    for (int g = 0; g < 2; ++g) {
        Label1.create(g, ControlSpec::at(groupLeft(g) + 480, 90, 1200, 330)
                             .withCaption(g == 0 ? QStringLiteral("w1") : QStringLiteral("w2"))
                             .aligned(Alignment::Center));
        for (int e = 0; e < 10; ++e) {
            const int top = kTop + e * kRowPitch;
            Label2.create(g * 10 + e, ControlSpec::at(groupLeft(g), top, 420, kRowHeight)
                                          .withCaption(QString::number(e + 1))
                                          .withBack(7)
                                          .aligned(Alignment::Right));
            Text1.create(g * 10 + e, ControlSpec::at(groupLeft(g) + 480, top, 1200, kRowHeight));
        }
    }
    Text1.create(kCodeBox, codeBox(ControlSpec::at(groupLeft(0) + 480, kBottomTop, 1200, kRowHeight)));
    Command1.create(1, ControlSpec::at(groupLeft(0) + 480, kBottomTop + 480, 1200, 480).withCaption(QStringLiteral("SAVE")).disabled());
    Command1.create(0, ControlSpec::at(groupLeft(1) + 480, kBottomTop + 480, 1200, 480).withCaption(QStringLiteral("END")));
}

int QV09I::currentEntry(int group) {
    try {
        const double v = leadingValue(store.settings.readText(settings::kWaterGroupFile, settings::waterGroupPointerRecord(group)), 2);
        // Fractions and values outside 1..10 fall through to 1, as does a failed read after its
        // warning. Form_Load relies on this when it turns the result into a label index.
        if (v >= 1 && v <= 10 && v == std::floor(v)) return int(v);
    } catch (const std::exception& e) {
        qCWarning(lcSetup) << "QV09I: current entry of group" << group << "not read:" << e.what();
    }
    return 1;
}

void QV09I::Form_Load() {
    centre();
    fillBoxes(settings::kWaterGroupFile, consecutive(0, 1, kEntries));
    const int first = currentEntry(1), second = currentEntry(2);
    Label2.forEach([](Label& l) { l.setBackColor(7); });
    // Group 1 owns labels 0 to 9 and group 2 labels 10 to 19, so entry 3 marks label 2 or label
    // 12.
    Label2[first - 1].setBackColor(9);
    Label2[second + 9].setBackColor(9);
}

void QV09I::checkEntry(int index, const QString& s) {
    const double v = valueOf(s);
    // The negative test works on the rounded value: -0.5 rounds to 0 and passes, -0.6 rounds to -1
    // and is refused.
    bool refused = s.size() >= 4 || v > 140 || roundHalfEven(v) < 0;
    if (!refused) {
        // Bottle 0 is the empty entry: no ingredient is looked up for it.
        const int16_t bottle = toInt16Or(v, 0);
        refused = bottle > 0 && store.ingredients.concentrationOfBottle(bottle) > 0;
    }
    if (refused) restoreOldText(index);
}

void QV09I::Label1_Click(int index) {
    if (index == 0) unlockByLabel({1});
}

void QV09I::Command1_Click(int index) { endOrSave(index, settings::kWaterGroupFile, consecutive(0, 1, kEntries)); }

}  // namespace qv
