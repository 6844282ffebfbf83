#pragma once

#include "platform/forms/Form.h"
#include "editing/AccessCodes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace qv {

class Clock;
class ScreenRegistry;
class Store;
struct MachineTables;

// What a setup screen works with.
struct SetupServices {
    MachineTables& tables;
    Store& store;
    const Clock& clock;
    const AccessCodes& codes;
    ScreenRegistry& screens;
};

// Where Enter in one of a screen's last boxes sends the focus.
enum class LastEnter {
    SaveIfEnabled,     // the Save button when it is enabled, else the focus stays
    SaveElseFirstBox,  // the Save button when it is enabled, else box 0
    FirstBox,          // box 0
    EndButton,         // the END button
};

// Box `box` shows and saves settings record `record`.
struct BoxRecord {
    int box;
    int16_t record;
};

// The editing pattern every screen that edits stored values is built on
// (setup screens, and the layout boxes of the history and label screens):
//
// - one text-box array; box i maps to one 20-character settings record, read
//   at load (trimmed) and written by Save (blank-padded, cut to 20);
// - GotFocus keeps the old text (screens that restore a refused entry),
//   lifts the length limit and puts the caret at the start; KeyDown Up moves
//   to the box before; KeyPress types over the character at the caret
//   (Backspace deletes the one at the caret; at the end of the text it deletes
//   the one before), and Enter moves to the next box or, in the screen's last
//   boxes, as its LastEnter says; no key is filtered;
// - LostFocus is where entries are checked, and the only place: the code box
//   with the screen's code enables the locked buttons, every other entry goes
//   to the screen's checkEntry;
// - the lock is the enabled state of the locked buttons only: they are
//   designed disabled, so every load locks them again;
// - END and the window's close box both unload the screen, and the unload
//   runs the screen's Form_Unload, so both clean up the same way.
//
// A screen derives from this class, declares its arrays, designs its
// controls (locked buttons `.disabled()`, the code box with codeBox()) and
// calls usePattern() from its constructor:
//
//   class QV09X final : public SetupScreen {
//   public:
//       QV09X(WindowManager& wm, const SetupServices& s) : SetupScreen(wm, "QV09X", s) {
//           usePattern({.boxes = &Text1, .buttons = &Command1, .codeBox = 10, .lastBoxes = {10},
//                       .lastEnter = LastEnter::FirstBox, .codeUnlocks = {1}});
//           onLoad([this] { Form_Load(); });
//           Command1.onClick([this](int i) { Command1_Click(i); });
//       }
//   protected:
//       void checkEntry(int index, const QString& s) override { ... }
//   };
class SetupScreen : public Form {
public:
    SetupScreen(WindowManager& windows, QString name, const SetupServices& services);

    // The pattern's handlers of the box array. A screen that adds to one
    // overrides it and calls the base.
    virtual void boxGotFocus(int index);
    virtual void boxKeyDown(int index, int& keyCode, int shift);
    virtual void boxKeyPress(int index, int& key);
    virtual void boxLostFocus(int index);

    // Width of a settings record.
    static constexpr int kRecordWidth = 20;

protected:
    struct Pattern {
        TextBoxArray* boxes = nullptr;
        ButtonArray* buttons = nullptr;  // holds the Save and END buttons
        int codeBox = -1;
        std::vector<int> lastBoxes;  // boxes where Enter does `lastEnter`
        LastEnter lastEnter = LastEnter::FirstBox;
        bool keepsOldText = false;
        int saveButton = 1;
        int endButton = 0;
        AccessCode code = AccessCode::Settings;
        std::vector<int> codeUnlocks;  // buttons the code enables
    };
    void usePattern(Pattern p);
    const Pattern& pattern() const { return pattern_; }

    // The screen's own entry checks for box `index`; s is its text without
    // leading and trailing blanks.
    virtual void checkEntry(int /*index*/, const QString& /*s*/) {}
    // Whether the text of the code box opens the lock.
    virtual bool codeOpens(const QString& typed) const;
    // Clean-up when the screen unloads (END, the close box, the program's end).
    virtual void Form_Unload() {}

    // The design of a code box: asterisks for what is typed.
    static ControlSpec codeBox(const ControlSpec& design) { return design.withPasswordChar(QLatin1Char('*')); }

    // Boxes and the reactions to a refused entry.
    TextBox& box(int index) const;
    void restoreOldText(int index);
    void emptyBox(int index);
    void setBoxText(int index, const QString& text);
    const QString& oldText() const { return oldText_; }
    static QString trimBlanks(const QString& s);
    // The leading number of a text, 0 when it has none.
    static double valueOf(const QString& s);

    // The lock.
    void enableButtons(std::initializer_list<int> indexes);
    void unlockByCode();
    // A label's unlock: the code box shows as many asterisks as the code has
    // characters (the code itself is never put anywhere).
    void fillCodeBox(AccessCode code);
    // The label that writes the settings code into the code box and enables buttons.
    void unlockByLabel(std::initializer_list<int> buttons);
    // The button of the pattern's array when it exists and is enabled: a
    // locked button does nothing, whoever clicks it.
    CommandButton* enabledButton(int index) const;

    // Back colour `colour` for label `index` of the array, `others` for the rest.
    static void paintOnly(LabelArray& array, int index, int colour, int others = 0);

    // Left and top so that the window stands in the middle of the screen.
    void centre();

    // Records. A settings record as the screen shows it: the text without
    // leading and trailing blanks. Throws FileError.
    QString recordText(int16_t fileNo, int16_t recNo);
    // Fills each box from its record; a record that cannot be read leaves its
    // box empty, and the failure is reported once.
    void fillBoxes(int16_t fileNo, const std::vector<BoxRecord>& map);
    // Save: each box, trimmed, as its record, in ascending record order. A
    // failing write stops there and is reported with what was written;
    // returns false then (the caller reloads nothing).
    bool saveBoxes(int16_t fileNo, const std::vector<BoxRecord>& map);
    // count boxes from firstBox onwards as records from firstRecord onwards.
    static std::vector<BoxRecord> consecutive(int firstBox, int16_t firstRecord, int count);
    // loadMachineSettings; a failure is reported.
    void reloadMachineSettings();
    // Save, then the reload when every record was written.
    void saveAndReload(int16_t fileNo, const std::vector<BoxRecord>& map);
    // The common button handler: END unloads, Save saves and reloads.
    void endOrSave(int index, int16_t fileNo, const std::vector<BoxRecord>& map);

    // Message text n of the current language; nothing when it cannot be read.
    std::optional<QString> message(int16_t n);
    // Sets the caption of a label or button from message n (+ suffix); keeps
    // the caption when the message cannot be read.
    template <class Array>
    void captionFrom(Array& array, int index, int16_t n, const QString& suffix = QString()) {
        if (auto* c = array.get(index))
            if (const auto t = message(n)) c->setCaption(*t + suffix);
    }

    // Opens another screen through the screen registry; nullptr (reported)
    // when that screen is not there.
    Form* open(const QString& screen, Modality modality = Modality::Modeless);
    // A fault the operator must see: a message box, and the log.
    void report(const QString& text);

    // Record text in the code page of the records (MachineTables::recordText).
    QByteArray recordBytes(const QString& text) const;
    QString recordString(const QByteArray& bytes) const;

    MachineTables& tables;
    Store& store;
    const Clock& clock;
    const AccessCodes& codes;
    ScreenRegistry& screens;

private:
    Pattern pattern_;
    QString oldText_;
};

}  // namespace qv
