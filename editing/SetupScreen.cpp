/*
 * Gives setup screens their common behaviour: moving between text boxes by key, unlocking buttons
 * by code or label, and carrying records between a settings file and the boxes. A screen hands its
 * Pattern to usePattern first, since nearly all the other methods look up boxes, buttons and the
 * code box in it. Records come in through fillBoxes and go out through saveBoxes, after which the
 * machine settings are reloaded into the shared tables. Read, write and reload failures are caught
 * here and shown to the operator instead of leaving the event handler.
 */
#include "editing/SetupScreen.h"

#include "platform/FileError.h"
#include "platform/TextCodec.h"
#include "platform/Values.h"
#include "platform/forms/KeyCodes.h"
#include "platform/forms/ScreenRegistry.h"
#include "editing/SetupLog.h"
#include "store/MachineTables.h"
#include "store/SettingsDatabase.h"
#include "store/Store.h"

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// Digits, signs and points are the same bytes in every code page.
const TextCodec& numberCodec() {
    static const TextCodec codec;
    return codec;
}

// Keeps what follows the last backslash, so that messages name the file without its folders.
QString fileName(int16_t fileNo) { return QString::fromLatin1(SettingsDatabase::systemPath(fileNo)).section(QLatin1Char('\\'), -1); }

}  // namespace

SetupScreen::SetupScreen(WindowManager& windows, QString name, const SetupServices& services)
    : Form(windows, std::move(name)),
      tables(services.tables),
      store(services.store),
      clock(services.clock),
      codes(services.codes),
      screens(services.screens) {
    onUnload([this] {
        oldText_.clear();
        Form_Unload();
    });
}

// The handlers look at pattern_ when they fire, not at a copy. The boxes pointer is dereferenced
// here and must be set; the buttons pointer may be null and is tested wherever it is used.
void SetupScreen::usePattern(Pattern p) {
    pattern_ = std::move(p);
    TextBoxArray& boxes = *pattern_.boxes;
    boxes.onGotFocus([this](int i) { boxGotFocus(i); });
    boxes.onLostFocus([this](int i) { boxLostFocus(i); });
    boxes.onKeyDown([this](int i, int& k, int shift) { boxKeyDown(i, k, shift); });
    boxes.onKeyPress([this](int i, int& k) { boxKeyPress(i, k); });
}

TextBox& SetupScreen::box(int index) const { return (*pattern_.boxes)[index]; }

// One oldText_ serves all boxes and holds the text of the box entered last, so restoreOldText fits
// only that box. The caret goes to the start, so that typing replaces the text from its first
// character.
void SetupScreen::boxGotFocus(int index) {
    TextBox& b = box(index);
    if (pattern_.keepsOldText) oldText_ = b.text();
    b.setMaxLength(0);
    b.setSelStart(0);
}

void SetupScreen::boxKeyDown(int index, int& keyCode, int) {
    if (keyCode != key::Up || index <= 0) return;
    // A gap in the box numbering gives null here, and the focus then stays where it is.
    if (TextBox* before = pattern_.boxes->get(index - 1)) before->setFocus();
}

void SetupScreen::boxKeyPress(int index, int& key) {
    // Every character replaces the one at the caret; at the end of the text
    // there is nothing to select and it is appended (Backspace then deletes
    // the character before the caret).
    box(index).setSelLength(1);
    if (key != key::Enter) return;
    TextBoxArray& boxes = *pattern_.boxes;
    // A screen can have several last boxes: with 4 and 9 in the list, Enter in box 4 follows
    // lastEnter instead of going on to box 5.
    const bool last = std::find(pattern_.lastBoxes.begin(), pattern_.lastBoxes.end(), index) != pattern_.lastBoxes.end();
    if (!last) {
        if (TextBox* next = boxes.get(index + 1)) next->setFocus();
        return;
    }
    CommandButton* save = pattern_.buttons ? pattern_.buttons->get(pattern_.saveButton) : nullptr;
    // Read before the focus moves. An unlock caused by leaving this box happens in boxLostFocus,
    // after this decision.
    const bool saveOpen = save && save->enabled();
    switch (pattern_.lastEnter) {
    case LastEnter::SaveIfEnabled:
        if (saveOpen) save->setFocus();
        break;
    case LastEnter::SaveElseFirstBox:
        if (saveOpen)
            save->setFocus();
        else if (TextBox* first = boxes.get(0))
            first->setFocus();
        break;
    case LastEnter::FirstBox:
        if (TextBox* first = boxes.get(0)) first->setFocus();
        break;
    case LastEnter::EndButton:
        if (CommandButton* end = pattern_.buttons ? pattern_.buttons->get(pattern_.endButton) : nullptr) end->setFocus();
        break;
    }
}

// The right code in the code box unlocks and skips checkEntry; a wrong one is checked like any
// other entry. codeOpens gets the untrimmed text because the second balance code is compared as
// typed.
void SetupScreen::boxLostFocus(int index) {
    TextBox* b = pattern_.boxes->get(index);
    if (!b) return;
    if (index == pattern_.codeBox && codeOpens(b->text())) {
        unlockByCode();
        return;
    }
    checkEntry(index, trimBlanks(b->text()));
}

bool SetupScreen::codeOpens(const QString& typed) const { return codes.opens(pattern_.code, typed); }

void SetupScreen::restoreOldText(int index) { box(index).setText(oldText_); }
void SetupScreen::emptyBox(int index) { box(index).setText(QString()); }
void SetupScreen::setBoxText(int index, const QString& text) { box(index).setText(text); }

QString SetupScreen::trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' ')) ++b;
    while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

double SetupScreen::valueOf(const QString& s) { return leadingValue(numberCodec().encode(s)); }

// Buttons are only ever enabled here, never disabled, and numbers without a button are skipped.
void SetupScreen::enableButtons(std::initializer_list<int> indexes) {
    if (!pattern_.buttons) return;
    for (int i : indexes)
        if (CommandButton* b = pattern_.buttons->get(i)) b->setEnabled(true);
}

void SetupScreen::unlockByCode() {
    if (!pattern_.buttons) return;
    for (int i : pattern_.codeUnlocks)
        if (CommandButton* b = pattern_.buttons->get(i)) b->setEnabled(true);
}

void SetupScreen::fillCodeBox(AccessCode code) {
    if (TextBox* b = pattern_.boxes->get(pattern_.codeBox)) b->setText(QString(AccessCodes::length(code), QLatin1Char('*')));
}

// The label's way in: the buttons are enabled directly without asking codeOpens, and the eleven
// asterisks in the code box are only for show.
void SetupScreen::unlockByLabel(std::initializer_list<int> buttons) {
    fillCodeBox(AccessCode::Settings);
    enableButtons(buttons);
}

// Null stands for a missing button as well as for a disabled one, so callers need a single test.
CommandButton* SetupScreen::enabledButton(int index) const {
    CommandButton* b = pattern_.buttons ? pattern_.buttons->get(index) : nullptr;
    return b && b->enabled() ? b : nullptr;
}

// All labels are reset before the one is painted, so no earlier highlight remains. An index
// without a label leaves the whole array in the others colour.
void SetupScreen::paintOnly(LabelArray& array, int index, int colour, int others) {
    array.forEach([&](Label& l) { l.setBackColor(others); });
    if (Label* l = array.get(index)) l->setBackColor(colour);
}

void SetupScreen::centre() {
    setLeft((screenWidth() - width()) / 2);
    setTop((screenHeight() - height()) / 2);
}

QString SetupScreen::recordText(int16_t fileNo, int16_t recNo) {
    return trimBlanks(recordString(store.settings.readText(fileNo, recNo)));
}

// Reads in ascending record order whatever the order of the map. An unreadable record empties its
// box, so that stale text is not taken for the stored value, and the rest are still read. One
// message at the end gives the number of failures and the first cause.
void SetupScreen::fillBoxes(int16_t fileNo, const std::vector<BoxRecord>& map) {
    std::vector<BoxRecord> sorted = map;
    std::stable_sort(sorted.begin(), sorted.end(), [](const BoxRecord& a, const BoxRecord& b) { return a.record < b.record; });
    QString firstFailure;
    int failures = 0;
    for (const BoxRecord& m : sorted) {
        TextBox* b = pattern_.boxes->get(m.box);
        if (!b) continue;
        try {
            b->setText(recordText(fileNo, m.record));
        } catch (const std::exception& e) {
            b->setText(QString());
            if (failures++ == 0) firstFailure = QStringLiteral("record %1: %2").arg(m.record).arg(QString::fromLocal8Bit(e.what()));
        }
    }
    if (failures > 0)
        report(QStringLiteral("%1: %2 record(s) could not be read and are shown empty (%3).")
                   .arg(fileName(fileNo))
                   .arg(failures)
                   .arg(firstFailure));
}

// Writes in ascending record order and stops at the first failure, returning false. Records
// already written stay written. A map entry whose box does not exist writes an empty text to its
// record.
bool SetupScreen::saveBoxes(int16_t fileNo, const std::vector<BoxRecord>& map) {
    std::vector<BoxRecord> sorted = map;
    std::stable_sort(sorted.begin(), sorted.end(), [](const BoxRecord& a, const BoxRecord& b) { return a.record < b.record; });
    int written = 0;
    for (const BoxRecord& m : sorted) {
        const TextBox* b = pattern_.boxes->get(m.box);
        const QByteArray text = b ? recordBytes(trimBlanks(b->text())) : QByteArray();
        try {
            // The access call is given no text of its own, so the buffer has to be filled anew
            // before each one.
            store.settings.settingsBuffer = fitField(text, kRecordWidth);
            int16_t rec = m.record;
            store.settings.accessSettingsFile(2, rec, fileNo);
            ++written;
        } catch (const std::exception& e) {
            // Because of the sorting, the records written are the first ones in sorted. With
            // records 5, 6, 7 and 8 and a fault at 7, written is 2 and sorted[1] is 6, so the
            // message says 5 to 6.
            const QString done = written == 0 ? QStringLiteral("No record was written")
                                              : QStringLiteral("Records %1 to %2 were written")
                                                    .arg(sorted.front().record)
                                                    .arg(sorted[size_t(written - 1)].record);
            report(QStringLiteral("SAVE FAILED: %1 record %2 was not written (%3). %4; the machine settings were not "
                                  "reloaded. Save again once the fault is cleared.")
                       .arg(fileName(fileNo))
                       .arg(m.record)
                       .arg(QString::fromLocal8Bit(e.what()))
                       .arg(done));
            return false;
        }
    }
    return true;
}

// consecutive(3, 10, 4) pairs boxes 3 to 6 with records 10 to 13. A negative count gives an empty
// list; without the max it would turn into a huge size in reserve.
std::vector<BoxRecord> SetupScreen::consecutive(int firstBox, int16_t firstRecord, int count) {
    std::vector<BoxRecord> out;
    out.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) out.push_back({firstBox + i, int16_t(firstRecord + i)});
    return out;
}

// By now the records are on file, so a failure here is reported as a failed reload and not as a
// failed save.
void SetupScreen::reloadMachineSettings() {
    try {
        store.loadMachineSettings(tables);
    } catch (const std::exception& e) {
        report(QStringLiteral("The settings were saved, but the machine settings could not be reloaded (%1).")
                   .arg(QString::fromLocal8Bit(e.what())));
    }
}

void SetupScreen::saveAndReload(int16_t fileNo, const std::vector<BoxRecord>& map) {
    // After a failed save the tables keep their present settings, so a half-written set of records
    // is not loaded into them.
    if (saveBoxes(fileNo, map)) reloadMachineSettings();
}

// A disabled button does nothing, which is how the code lock holds for saving. Buttons other than
// end and save are left to the screen.
void SetupScreen::endOrSave(int index, int16_t fileNo, const std::vector<BoxRecord>& map) {
    if (!enabledButton(index)) return;
    if (index == pattern_.endButton)
        unload();
    else if (index == pattern_.saveButton)
        saveAndReload(fileNo, map);
}

// A message that cannot be read is only logged, without an alert, and the caller decides what to
// do with nullopt.
std::optional<QString> SetupScreen::message(int16_t n) {
    try {
        return store.messages.message(n);
    } catch (const std::exception& e) {
        qCWarning(lcSetup) << name() << "message" << n << "not read:" << e.what();
        return std::nullopt;
    }
}

Form* SetupScreen::open(const QString& screen, Modality modality) { return screens.show(screen, modality); }

void SetupScreen::report(const QString& text) {
    qCWarning(lcSetup).noquote() << name() << text;
    alert(text);
}

// Record texts use the codec held in the machine tables, in both directions, while valueOf uses
// the fixed number codec.
QByteArray SetupScreen::recordBytes(const QString& text) const { return tables.recordText.encode(text); }
QString SetupScreen::recordString(const QByteArray& bytes) const { return tables.recordText.decode(bytes); }

}  // namespace qv
