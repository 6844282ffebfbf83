/*
 * Stores the controls of an array by index and runs the handlers for text changes and key strokes.
 * Each array registers with its form on construction, and add() puts controls into slots that may
 * leave holes. A key stroke passes through the key-down and key-press handlers before it edits the
 * box, and that edit comes back through textChanged().
 */
#include "platform/forms/ControlArray.h"

#include "platform/forms/Form.h"
#include "platform/forms/KeyCodes.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

ControlArrayBase::ControlArrayBase(Form& form, QString name, ControlKind kind)
    : form_(form), name_(std::move(name)), kind_(kind) {
    form_.arrays_.push_back(this);
}

std::vector<int> ControlArrayBase::indexes() const {
    std::vector<int> out;
    out.reserve(size_t(count_));
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]) out.push_back(int(i));
    return out;
}

Control& ControlArrayBase::at(int index) const {
    if (!contains(index))
        throw std::out_of_range(form_.name().toStdString() + "." + name_.toStdString() + "(" + std::to_string(index) +
                                ") does not exist");
    return *items_[size_t(index)];
}

Control& ControlArrayBase::add(int index, std::unique_ptr<Control> control) {
    if (index < 0) throw std::logic_error(name_.toStdString() + ": negative index");
    if (contains(index))
        throw std::logic_error(form_.name().toStdString() + "." + name_.toStdString() + "(" + std::to_string(index) +
                               ") exists already");
    // Slots skipped here stay null: adding index 5 to an empty array gives six slots but a count
    // of 1.
    if (size_t(index) >= items_.size()) items_.resize(size_t(index) + 1);
    items_[size_t(index)] = std::move(control);
    ++count_;
    Control& c = *items_[size_t(index)];
    // Marks everything as changed, so that a listening view picks up a control created later.
    c.touch(Control::All);
    return c;
}

void ControlArrayBase::clear() {
    items_.clear();
    count_ = 0;
}

// changing_ lists the boxes whose handler is running. Box 1's handler may write box 2 and run its
// handler, but if that one writes box 1 again, the call returns here.
void TextBoxArray::textChanged(int index) {
    if (std::find(changing_.begin(), changing_.end(), index) != changing_.end()) return;
    changing_.push_back(index);
    struct Done {
        std::vector<int>& v;
        int i;
        // Runs on an exception too; otherwise the box would never report a change again. It
        // touches only the array's list, not the box, which the handler may have destroyed.
        ~Done() { v.erase(std::find(v.begin(), v.end(), i)); }
    } done{changing_, index};
    change(index);
}

bool TextBoxArray::keyStroke(int index, int keyCode, int shift, QChar character) {
    if (keyCode != 0) {
        keyDown(index, keyCode, shift);
        if (keyCode == 0) return false;
    }
    if (!character.isNull()) {
        int k = character.unicode();
        keyPress(index, k);
        // The handler gets k by reference, so the edit below uses the character it left there.
        if (k == 0) return false;
        // The handlers may have moved the focus or unloaded the form; the
        // character still goes to the box it was typed in, when it exists.
        if (TextBox* box = get(index)) {
            if (k == key::Backspace)
                box->eraseBackward();
            else if (k >= key::Space)
                box->typeCharacter(QChar(k));
        }
    } else if (keyCode == key::Delete) {
        if (TextBox* box = get(index)) box->eraseForward();
    }
    return true;
}

void TextBoxArray::type(int index, const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int code = 0;  // keys without a code of their own only type their character
        // Both cases of a letter give the capital's code: "a" sends key code 65 with the character
        // "a", while "." sends code 0 and skips key-down.
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
            code = QChar(u).toUpper().unicode();
        else if ((u >= '0' && u <= '9') || u == key::Space || u == key::Enter || u == key::Backspace ||
                 u == key::Escape)
            code = u;
        keyStroke(index, code, 0, c);
    }
}

}  // namespace qv
