/*
 * Shows and edits a queue of recipe numbers held in shared station state, at entries 1 to 120 with
 * a tag for each. Requests arrive as flags that Timer1_Timer polls and clears; clicks change the
 * queue or the mode flags directly. Changes to entries are followed by prints333, which closes
 * gaps, looks up the codes of the visible page and drops entries that have none. Label4_Click is
 * written as a toggle and is also called from code, so the flags must have the right value before
 * such a call.
 */
#include "station/QV40.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "station/OperatorCommandsText.h"
#include "platform/Values.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/MessageFiles.h"
#include "store/RecipeStore.h"
#include "store/SequenceCells.h"

#include <cmath>
#include <exception>

namespace qv {

namespace {

constexpr int kEntries = StationState::kQueueEntries;
// Colour numbers for the backgrounds: kOn and kOff show the state of a mode label, kDelOn marks
// delete mode.
constexpr int kOn = 9, kOff = 0, kDelOn = 12, kRowOff = 8, kPanel = 3, kBlink = 12;
// Indexes into Label4. kOne and kMany are also the values stored in queueBatchOption, so
// renumbering them changes shared state.
constexpr int kDel = 0, kOffMode = 1, kInput = 2, kGet = 3, kOne = 4, kMany = 5;
// The panel is coloured for the first 3 seconds of each 6 second cycle.
constexpr float kBlinkOnSeconds = 3, kBlinkCycleSeconds = 6;

}  // namespace

QV40::QV40(WindowManager& windows, StationState& state, MachineTables& tables, RecipeStore& recipes,
           MessageFiles& messages, const Clock& clock, Form& mainScreen)
    : Form(windows, QStringLiteral("QV40")),
      s_(state),
      t_(tables),
      recipes_(recipes),
      messages_(messages),
      clock_(clock),
      main_(mainScreen) {
    onLoad([this] { Form_Load(); });
    onUnload([this] { Form_Unload(); });
    Timer1.onTimer([this] { Timer1_Timer(); });
    Label1.onClick([this](int i) { Label1_Click(i); });
    Label2.onClick([this](int i) { Label2_Click(i); });
    Label3.onClick([this](int i) { Label3_Click(i); });
    Label4.onClick([this](int i) { Label4_Click(i); });
    Label5.onClick([this](int i) { Label5_Click(i); });
    Command1.onClick([this](int i) { Command1_Click(i); });
}

void QV40::design() {
    setBackColor(kPanel);
    setGeometry(0, 0, kClientWidth, kClientHeight);
    for (int k = 0; k < kRows; ++k) {
        const int32_t top = 240 + 240 * k;
        Label1.create(k, ControlSpec::at(120, top, 495, 255).withBack(kRowOff).withFore(15).aligned(Alignment::Right));
        Label2.create(k, ControlSpec::at(600, top, 1815, 255).withBack(0).withFore(15));
        Label3.create(k, ControlSpec::at(2400, top, 615, 255).withBack(0).withFore(15));
    }
    auto mode = [](int32_t left, int32_t top, int32_t width, const char* caption) {
        return ControlSpec::at(left, top, width, 375).withBack(kOff).withFore(15).withCaption(QString::fromLatin1(caption))
            .aligned(Alignment::Center);
    };
    Label4.create(kInput, mode(120, 9960, 855, "Input"));
    Label4.create(kDel, mode(1080, 9960, 735, "DEL"));
    Label5.create(0, mode(1920, 9960, 375, "1"));
    Label5.create(1, mode(2280, 9960, 375, "2"));
    Label5.create(2, mode(2640, 9960, 375, "3"));
    Label4.create(kGet, mode(120, 10440, 855, "GET"));
    Command1.create(1, ControlSpec::at(1080, 10440, 735, 375).withCaption(QStringLiteral("del")));
    Label4.create(kOffMode, mode(1920, 10440, 1095, "OFF"));
    Command1.create(0, ControlSpec::at(120, 10920, 855, 375).withCaption(QStringLiteral("end")));
    Label4.create(kOne, mode(1080, 10920, 735, "1"));
    Label4.create(kMany, mode(1920, 10920, 1095, "~ 40"));
}

QString QV40::message(int16_t n, const char* fallback) { return messageOr(messages_, n, fallback); }

void QV40::pvbvb() {
    Label4[kGet].setCaption(message(965, "GET"));
    Label4[kInput].setCaption(message(642, "Input"));
    Label4[kDel].setCaption(message(949, "DEL"));
    Label4[kOffMode].setCaption(message(1022, "OFF"));
    Command1[1].setCaption(message(949, "del"));
    Command1[0].setCaption(message(80, "end"));
}

// A record that cannot be read gives an empty code, the same as a record without one. In both
// cases dispensedLines keeps the caller's value, so callers set it beforehand.
void QV40::pxxoo22(int16_t recordNumber, QString& code, int16_t store, int16_t& dispensedLines) {
    int16_t rec = recordNumber, err = 0;
    recipes_.accessRecipeStore(RecipeStore::kRead, rec, store, err);
    code = err == RecipeStore::kErrorValue ? QString() : t_.recordText.decode(recipes_.recipeBuffer.trimmedCode());
    if (code.isEmpty()) return;
    int16_t n = 0;
    for (int line = 1; line <= 15; ++line)
        if (recipes_.recipeBuffer.nominalValue(line) > 0 && recipes_.recipeBuffer.realValue(line) != 0) ++n;
    dispensedLines = n;
}

bool QV40::anyEntry() const { return s_.queueHasEntries(); }

// Moves the occupied entries forward in their old order, each with its tag: 5, 0, 7, 0 becomes 5,
// 7, 0, 0. The target never runs ahead of the entry being read, so nothing is overwritten before
// it has been moved.
void QV40::compact() {
    int to = 1;
    for (int e = 1; e <= kEntries; ++e) {
        if (s_.queueRecipeNumbers[e] <= 0) continue;
        if (e != to) {
            s_.queueRecipeNumbers[to] = s_.queueRecipeNumbers[e];
            s_.queueTags[to] = s_.queueTags[e];
        }
        ++to;
    }
    for (int e = to; e <= kEntries; ++e) s_.queueRecipeNumbers[e] = 0;
}

// Reads the recipe store for the visible page only. An entry whose record has no code is removed
// from the queue and counted in codeless, which tells prints333 that a new gap has opened.
void QV40::drawRows(int& codeless) {
    for (int k = 0; k < kRows; ++k) {
        const int e = entryOfRow(k);
        QString code;
        if (s_.queueRecipeNumbers[e] > 0) {
            int16_t unused = 0;
            pxxoo22(s_.queueRecipeNumbers[e], code, RecipeStore::kMain, unused);
            if (code.isEmpty()) ++codeless;
        }
        if (!code.isEmpty()) {
            Label2[k].setCaption(code);
            Label3[k].setCaption(t_.recordText.decode(s_.queueTags[e]));
        } else {
            s_.queueRecipeNumbers[e] = 0;
            s_.queueTags[e] = "     ";
            Label2[k].setCaption(QString());
            Label3[k].setCaption(QString());
        }
    }
}

void QV40::prints333() {
    if (!isLoaded()) return;
    // The second pass runs only if the first one dropped entries: it closes their gaps and draws
    // the rows again. The limit of two keeps the number of store reads bounded.
    for (int pass = 0; pass < 2; ++pass) {
        compact();
        if (s_.queuePanelFlags[queuePanel::kGet] == 0 && !anyEntry()) Label4_Click(kInput);
        int codeless = 0;
        drawRows(codeless);
        if (codeless == 0) break;
    }
}

// The flags are cleared before the simulated clicks, because those toggle: GET at 0 is turned on
// by its click, while a leftover 1 would be turned off, and a leftover OFF would make the click do
// nothing.
void QV40::Form_Load() {
    ending_ = false;
    move(main_.width() - 700, int32_t(roundHalfEven((screenHeight() - double(height())) / 2)));
    s_.queuePanelFlags[queuePanel::kInput] = 0;
    s_.queuePanelFlags[queuePanel::kGet] = 0;
    s_.queuePanelFlags[queuePanel::kOff] = 0;
    Label4[kInput].setBackColor(kOff);
    Label5_Click(0);
    Timer1.setInterval(1);
    panelDeleteMode = 0;
    s_.queuePanelFlags[queuePanel::kSelectedEntry] = 0;
    Label4_Click(anyEntry() ? kGet : kInput);
    Label1_Click(0);
    // A stored option other than kOne becomes kMany.
    Label4_Click(s_.queueBatchOption == kOne ? kOne : kMany);
    // Selecting row 0 above also set the selected entry to 1. It goes back to 0, so the row is
    // highlighted but no entry counts as selected until a row click or a requested redraw.
    s_.queuePanelFlags[queuePanel::kSelectedEntry] = 0;
    pvbvb();
}

// Closing by any way other than the end button sets the panel state to 0. The end button has
// already set it to 2, and ending_ protects that value here.
void QV40::Form_Unload() {
    s_.queuePanelFlags[queuePanel::kInput] = 0;
    s_.queuePanelFlags[queuePanel::kGet] = 0;
    s_.queuePanelFlags[queuePanel::kAttention] = 0;
    s_.queuePanelFlags[queuePanel::kCloseRequest] = 0;
    if (!ending_) s_.queuePanelState = 0;
    ending_ = false;
}

// Queues a posted record at the first free entry with the offered tag. It is ignored if it is
// already queued, has no code, or has a line with both a nominal and a dispensed amount. When all
// 120 entries are taken it is only logged.
void QV40::addPosted(int16_t record) {
    for (int e = 1; e <= kEntries; ++e)
        if (s_.queueRecipeNumbers[e] == record) return;
    QString code;
    int16_t lines = 0;
    pxxoo22(record, code, RecipeStore::kMain, lines);
    if (code.isEmpty() || lines != 0) return;
    for (int e = 1; e <= kEntries; ++e) {
        if (s_.queueRecipeNumbers[e] != 0) continue;
        s_.queueRecipeNumbers[e] = record;
        s_.queueTags[e] = s_.queueTags[queueTag::kOffered];
        return;
    }
    qCInfo(lcStation) << "QV40: the queue is full; record" << record << "is not added";
}

// Each request flag is cleared before its work starts, so a request that throws is not repeated on
// every tick. The close request comes first and returns, since nothing may be drawn after the
// unload.
void QV40::Timer1_Timer() {
    try {
        if (s_.queuePanelFlags[queuePanel::kCloseRequest] == 1) {
            s_.queuePanelFlags[queuePanel::kInput] = 0;
            s_.queuePanelFlags[queuePanel::kGet] = 0;
            s_.queuePanelFlags[queuePanel::kAttention] = 0;
            s_.queuePanelFlags[queuePanel::kCloseRequest] = 0;
            s_.queuePanelState = 0;
            // Centres the main screen at the width it has without the panel. Halves round to the
            // even number: a screen width of 20000 gives 4055 / 2 = 2027.5, so 2028.
            const int32_t left = int32_t(roundHalfEven((screenWidth() - double(kMainWidthAlone)) / 2));
            const int32_t top = int32_t(roundHalfEven((screenHeight() - double(main_.height())) / 2));
            main_.setGeometry(left, top, kMainWidthAlone, main_.height());
            unload();
            return;
        }
        if (s_.queuePanelRedraw != 0) {
            s_.queuePanelRedraw = 0;
            prints333();
            // Sets the selected entry again from the highlighted row and the current page.
            Label1_Click(panelSelectedRow);
        }
        const int16_t posted = s_.queuePanelFlags[queuePanel::kRequest];
        if (posted > 0) {
            s_.queuePanelFlags[queuePanel::kRequest] = 0;
            // A number beyond the store's range is dropped, but its request is still used up.
            if (posted <= RecipeStore::kRecords) addPosted(posted);
            prints333();
        }
        if (s_.queuePanelFlags[queuePanel::kAttention] == 999) {
            const float now = clock_.secondsSinceMidnight();
            // The clock starts again at 0 at midnight. With a start of 86398 and now at 1 the
            // distance is 86397, more than 6, so the cycle simply restarts.
            const float t = std::fabs(now - panelBlinkStart);
            const bool red = t < kBlinkOnSeconds;
            setBackColor(red ? kBlink : kPanel);
            if (t > kBlinkCycleSeconds) panelBlinkStart = now;
            // The six values are written again on every tick of the coloured half and not at all
            // in the other half.
            if (red) {
                const float pattern[] = {1.5f, 1.5f, 0, 1.5f, 1.5f, 0};
                for (int i = 0; i < 6; ++i) t_.plcTripleRequests[triple::kFirst + i] = pattern[i];
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "QV40: timer tick failed:" << e.what();
    }
}

// Highlights the row and publishes its entry number: row 4 on the second page is 1 * 40 + 4 + 1 =
// 45.
void QV40::Label1_Click(int row) {
    if (row < 0 || row >= kRows) return;
    for (int k = 0; k < kRows; ++k) Label1[k].setBackColor(kRowOff);
    Label1[row].setBackColor(kOn);
    panelSelectedRow = int16_t(row);
    s_.queuePanelFlags[queuePanel::kSelectedEntry] = int16_t(entryOfRow(row));
}

// In delete mode a click removes the entry, and the redraw moves the later ones up by one. Any
// click on a row also disables "del", the button that empties the whole queue; only switching
// delete mode on again enables it.
void QV40::Label2_Click(int row) {
    if (row < 0 || row >= kRows) return;
    Command1[1].setEnabled(false);
    if (panelDeleteMode != 1) return;
    const int e = entryOfRow(row);
    if (s_.queueRecipeNumbers[e] > 0) s_.queueRecipeNumbers[e] = 0;
    prints333();
}

void QV40::Label5_Click(int page) {
    if (page < 0 || page >= kPages) return;
    for (int p = 0; p < kPages; ++p) Label5[p].setBackColor(kOff);
    Label5[page].setBackColor(kOn);
    // Must be set before the captions and the redraw, as entryOfRow counts from it. The third page
    // numbers its rows 81 to 120.
    page_ = page;
    for (int k = 0; k < kRows; ++k) Label1[k].setCaption(QString::fromLatin1(formatPicture(double(entryOfRow(k)), "##0")));
    prints333();
}

void QV40::Label4_Click(int index) {
    // The batch choice is a plain selection, not a toggle. It returns before the attention flag is
    // touched, so choosing it does not stop the blinking.
    if (index == kOne || index == kMany) {
        s_.queueBatchOption = int16_t(index);
        Label4[kOne].setBackColor(index == kOne ? kOn : kOff);
        Label4[kMany].setBackColor(index == kOne ? kOff : kOn);
        return;
    }
    if (index < 0 || index > kGet) return;
    // A click on any of the four mode labels ends the blinking, even if the mode itself then
    // refuses to change.
    s_.queuePanelFlags[queuePanel::kAttention] = 0;
    setBackColor(kPanel);
    switch (index) {
    case kDel:
        panelDeleteMode = panelDeleteMode == 1 ? 0 : 1;
        Command1[1].setEnabled(panelDeleteMode == 1);
        Label4[kDel].setBackColor(panelDeleteMode == 1 ? kDelOn : kOff);
        return;
    // Switching OFF on or off clears both Input and GET. While it is on, clicks on those two have
    // no effect; after it is switched off, one of them has to be chosen again.
    case kOffMode:
        s_.queuePanelFlags[queuePanel::kInput] = 0;
        s_.queuePanelFlags[queuePanel::kGet] = 0;
        Label4[kGet].setBackColor(kOff);
        Label4[kInput].setBackColor(kOff);
        s_.queuePanelFlags[queuePanel::kOff] = s_.queuePanelFlags[queuePanel::kOff] == 1 ? 0 : 1;
        Label4[kOffMode].setBackColor(s_.queuePanelFlags[queuePanel::kOff] == 1 ? kOn : kOff);
        return;
    // Switching Input on turns GET off. Switching it off falls through to GET, which was just set
    // to 0 and so becomes 1 if the queue has entries; with an empty queue both stay off.
    case kInput:
        if (s_.queuePanelFlags[queuePanel::kOff] == 1) return;
        s_.queuePanelFlags[queuePanel::kInput] = s_.queuePanelFlags[queuePanel::kInput] > 0 ? 0 : 1;
        Label4[kInput].setBackColor(s_.queuePanelFlags[queuePanel::kInput] > 0 ? kOn : kOff);
        s_.queuePanelFlags[queuePanel::kGet] = 0;
        Label4[kGet].setBackColor(kOff);
        if (s_.queuePanelFlags[queuePanel::kInput] > 0) return;
        [[fallthrough]];
    case kGet:
        if (s_.queuePanelFlags[queuePanel::kOff] == 1 || !anyEntry()) return;
        s_.queuePanelFlags[queuePanel::kAttention] = 0;
        s_.queuePanelFlags[queuePanel::kInput] = 0;
        Label4[kInput].setBackColor(kOff);
        s_.queuePanelFlags[queuePanel::kGet] = s_.queuePanelFlags[queuePanel::kGet] > 0 ? 0 : 1;
        Label4[kGet].setBackColor(s_.queuePanelFlags[queuePanel::kGet] > 0 ? kOn : kOff);
        // Switching GET off hands over to Input, so that one of the two is on afterwards.
        if (s_.queuePanelFlags[queuePanel::kGet] == 0) {
            s_.queuePanelFlags[queuePanel::kInput] = 1;
            Label4[kInput].setBackColor(kOn);
        }
        return;
    }
}

void QV40::Command1_Click(int index) {
    if (index == 0) {
        s_.queuePanelFlags[queuePanel::kInput] = 0;
        s_.queuePanelFlags[queuePanel::kGet] = 0;
        s_.queuePanelFlags[queuePanel::kAttention] = 0;
        s_.queuePanelFlags[queuePanel::kCloseRequest] = 0;
        s_.queuePanelState = 2;
        // Must be set before unload, or Form_Unload would replace state 2 with 0.
        ending_ = true;
        unload();
        return;
    }
    if (index != 1 || panelDeleteMode != 1) return;
    for (int e = 0; e <= kEntries; ++e) s_.queueRecipeNumbers[e] = 0;
    prints333();
    panelDeleteMode = 0;
    Command1[1].setEnabled(false);
    Label4[kDel].setBackColor(kOff);
    // The redraw of the emptied queue may already have clicked Input. Setting it to 0 makes the
    // next click switch it on instead of off, unless OFF is active.
    s_.queuePanelFlags[queuePanel::kInput] = 0;
    Label4_Click(kInput);
}

}  // namespace qv
