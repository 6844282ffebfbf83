/*
 * Holds the state of controls and turns each real change into bits that a view collects later. A
 * setter compares, stores, then calls touch(), which tells the form's listener. Text edits by code
 * or key strokes meet in replaceText(), while edits the widget made itself come through
 * takeEditedText() and skip touch(). Both paths end in the array's textChanged(), whose handler
 * may destroy the control, so text, caret and selection are settled before that call.
 */
#include "platform/forms/Control.h"

#include "platform/forms/ControlArray.h"
#include "platform/forms/Form.h"

#include <algorithm>

namespace qv {

Control::Control(ControlKind kind, ControlArrayBase& array, int index, const ControlSpec& design)
    : text_(design.caption),
      kind_(kind),
      array_(array),
      index_(index),
      left_(design.left),
      top_(design.top),
      width_(design.width),
      height_(design.height),
      visible_(design.visible),
      enabled_(design.enabled),
      fore_(design.fore),
      back_(design.back),
      fontSize_(design.fontSize),
      bold_(design.bold),
      alignment_(design.alignment) {}

Form& Control::form() const { return array_.form(); }

// Records nothing while the form has no listener. The form is told only when no bits are pending,
// and later changes just add theirs: a move followed by a recolour makes one controlChanged() call
// and leaves 1 | 8 = 9 for takeChanges().
void Control::touch(unsigned change) {
    Form& f = array_.form();
    if (!f.listener_) return;
    if (changes_ == 0) f.controlChanged(this);
    changes_ |= change;
}

void Control::setGeometry(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    touch(Geometry);
}

void Control::raise() {
    Form& f = form();
    // The control raised last keeps its number. One never raised has 0 and must go on even if
    // topStack_ is 0 as well.
    if (stack_ != 0 && stack_ == f.topStack_) return;
    stack_ = ++f.topStack_;
    touch(Stacking);
}

void Control::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    touch(Visibility);
}

void Control::setEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    touch(Enabling);
}

void Control::setForeColor(Colour c) {
    if (c == fore_) return;
    fore_ = c;
    touch(Colours);
}

void Control::setBackColor(Colour c) {
    if (c == back_) return;
    back_ = c;
    touch(Colours);
}

void Control::setFontSize(double points) {
    if (points == fontSize_) return;
    fontSize_ = points;
    touch(Font);
}

void Control::setFontBold(bool bold) {
    if (bold == bold_) return;
    bold_ = bold;
    touch(Font);
}

void Control::setAlignment(Alignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    touch(Content);
}

bool Control::hasFocus() const { return form().focusedControl() == this; }

void Control::setFocus() {
    if (!canTakeFocus() || !visible_ || !enabled_ || !form().isLoaded()) return;
    form().moveFocus(this);
}

void Label::setCaption(const QString& caption) {
    if (caption == text_) return;
    text_ = caption;
    touch(Content);
}

void CommandButton::setCaption(const QString& caption) {
    if (caption == text_) return;
    text_ = caption;
    touch(Content);
}

void TextBox::setText(const QString& text) {
    if (text == text_) return;
    replaceText(text, 0);
}

void TextBox::setSelStart(int start) {
    start = std::clamp(start, 0, int(text_.size()));
    // Setting the same position again still has work to do when characters are selected, since it
    // must clear them.
    if (start == selStart_ && selLength_ == 0) return;
    selStart_ = start;
    selLength_ = 0;
    touch(Selection);
}

void TextBox::setSelLength(int length) {
    // Limits the selection to the text after the caret: with 5 characters and selStart_ 3, a
    // length of 10 becomes 2.
    length = std::clamp(length, 0, int(text_.size()) - selStart_);
    if (length == selLength_) return;
    selLength_ = length;
    touch(Selection);
}

void TextBox::setPasswordChar(QChar c) {
    if (c == passwordChar_) return;
    passwordChar_ = c;
    touch(Content);
}

void TextBox::setMaxLength(int length) {
    length = std::max(length, 0);
    if (length == maxLength_) return;
    maxLength_ = length;
    touch(Content);
}

void TextBox::typeCharacter(QChar c) {
    // A full box still accepts a character over a selection, because the replacement does not make
    // the text longer.
    if (maxLength_ > 0 && selLength_ == 0 && text_.size() >= maxLength_) return;
    QString t = text_;
    // With "abcd", selStart_ 1 and selLength_ 2, typing x gives "axd" and the caret goes to 2.
    t.replace(selStart_, selLength_, c);
    replaceText(t, selStart_ + 1);
}

void TextBox::eraseBackward() {
    if (selLength_ > 0) {
        QString t = text_;
        t.remove(selStart_, selLength_);
        replaceText(t, selStart_);
    } else if (selStart_ > 0) {
        QString t = text_;
        t.remove(selStart_ - 1, 1);
        replaceText(t, selStart_ - 1);
    }
}

void TextBox::eraseForward() {
    if (selLength_ == 0 && selStart_ >= text_.size()) return;
    QString t = text_;
    // Without a selection selLength_ is 0, so the maximum with 1 removes the one character after
    // the caret.
    t.remove(selStart_, std::max(selLength_, 1));
    replaceText(t, selStart_);
}

void TextBox::takeEditedText(const QString& text, int caret) {
    if (text == text_) {
        // The text is the same, so only the caret is taken over and no change handler runs.
        takeSelection(caret, 0);
        return;
    }
    text_ = text;
    selStart_ = std::clamp(caret, 0, int(text_.size()));
    selLength_ = 0;
    array().textChanged(index());  // the last use of this box: the handler may unload the form
}

void TextBox::takeSelection(int start, int length) {
    selStart_ = std::clamp(start, 0, int(text_.size()));
    selLength_ = std::clamp(length, 0, int(text_.size()) - selStart_);
}

void TextBox::replaceText(const QString& text, int caret) {
    // Compared before text_ is overwritten. Typing "a" over a selected "a" moves the caret and
    // clears the selection but runs no change handler.
    const bool differs = text != text_;
    text_ = text;
    selStart_ = std::clamp(caret, 0, int(text_.size()));
    selLength_ = 0;
    touch(Content | Selection);
    if (differs) array().textChanged(index());  // the last use of this box
}

}  // namespace qv
