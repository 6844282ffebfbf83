#pragma once

#include "platform/forms/Colour.h"

#include <QString>
#include <cstdint>

namespace qv {

class Form;
class ControlArrayBase;

enum class ControlKind { Label, TextBox, CommandButton, PictureBox };
enum class Alignment { Left, Right, Center };

// Design-time values of one control. Positions and sizes are in twips
// (1/1440 inch); a left of -20000 puts a control out of view. Written as
//   ControlSpec::at(240, 240, 1080, 420).withCaption("0").withBack(12)
struct ControlSpec {
    static ControlSpec at(int32_t left, int32_t top, int32_t width, int32_t height) {
        ControlSpec s;
        s.left = left;
        s.top = top;
        s.width = width;
        s.height = height;
        return s;
    }
    ControlSpec withCaption(const QString& c) const { return with([&](ControlSpec& s) { s.caption = c; }); }
    ControlSpec withFore(Colour c) const { return with([&](ControlSpec& s) { s.fore = c; }); }
    ControlSpec withBack(Colour c) const { return with([&](ControlSpec& s) { s.back = c; }); }
    ControlSpec withFont(double points, bool isBold = false) const {
        return with([&](ControlSpec& s) {
            s.fontSize = points;
            s.bold = isBold;
        });
    }
    ControlSpec aligned(Alignment a) const { return with([&](ControlSpec& s) { s.alignment = a; }); }
    ControlSpec hidden() const { return with([](ControlSpec& s) { s.visible = false; }); }
    ControlSpec disabled() const { return with([](ControlSpec& s) { s.enabled = false; }); }
    // Text boxes: shown as this character for each one typed (code boxes).
    ControlSpec withPasswordChar(QChar c) const { return with([&](ControlSpec& s) { s.passwordChar = c; }); }

    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 1215;
    int32_t height = 375;
    QString caption;  // caption of a label or button, text of a text box
    Colour fore;
    Colour back;
    bool visible = true;
    bool enabled = true;
    double fontSize = 0;  // points; 0 = the form's font
    bool bold = false;
    Alignment alignment = Alignment::Left;
    QChar passwordChar;  // text boxes; null = the text is shown
    int maxLength = 0;   // text boxes; 0 = no limit

private:
    template <class F>
    ControlSpec with(F f) const {
        ControlSpec s = *this;
        f(s);
        return s;
    }
};

// One element of a control array, held as plain state. Setters that change
// nothing report nothing; a change is noted for the form's view, if any.
class Control {
public:
    // What changed since a view last looked (bits of takeChanges()).
    enum Change : unsigned {
        Geometry = 1,
        Visibility = 2,
        Enabling = 4,
        Colours = 8,
        Font = 16,
        Content = 32,
        Selection = 64,
        Picture = 128,
        Stacking = 256,
        All = 511,
    };

    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    ControlKind kind() const { return kind_; }
    int index() const { return index_; }
    ControlArrayBase& array() const { return array_; }
    Form& form() const;

    int32_t left() const { return left_; }
    int32_t top() const { return top_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    void setLeft(int32_t v) { setGeometry(v, top_, width_, height_); }
    void setTop(int32_t v) { setGeometry(left_, v, width_, height_); }
    void setWidth(int32_t v) { setGeometry(left_, top_, v, height_); }
    void setHeight(int32_t v) { setGeometry(left_, top_, width_, v); }
    void move(int32_t left, int32_t top) { setGeometry(left, top, width_, height_); }
    void setGeometry(int32_t left, int32_t top, int32_t width, int32_t height);

    bool visible() const { return visible_; }
    void setVisible(bool v);
    bool enabled() const { return enabled_; }
    void setEnabled(bool v);

    Colour foreColor() const { return fore_; }
    Colour backColor() const { return back_; }
    void setForeColor(Colour c);
    void setBackColor(Colour c);

    double fontSize() const { return fontSize_; }
    bool fontBold() const { return bold_; }
    void setFontSize(double points);
    void setFontBold(bool bold);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a);

    // Stacking. As designed, the arrays lie in the order they are declared,
    // each by index, a later control above an earlier one where they
    // overlap. raise() puts the control above every other control of the
    // form (a banner shown over other controls is read whole and takes the
    // click wherever it is seen) until another is raised; it stays raised
    // while the form is loaded. stackOrder(): 0 as designed, else the later
    // the raise the higher the number.
    void raise();
    uint32_t stackOrder() const { return stack_; }

    // Text boxes, buttons and picture boxes take the input focus; labels never do.
    bool canTakeFocus() const { return kind_ != ControlKind::Label; }
    bool hasFocus() const;
    // Moves the focus here (running the lost-focus handler of the control that
    // had it, then this one's got-focus handler). Ignored for a label or for a
    // hidden or disabled control, and while the form is not loaded.
    void setFocus();

    // For views: the changes since the last call, cleared.
    unsigned takeChanges() {
        unsigned c = changes_;
        changes_ = 0;
        return c;
    }

protected:
    Control(ControlKind kind, ControlArrayBase& array, int index, const ControlSpec& design);
    void touch(unsigned change);

    QString text_;

private:
    friend class Form;
    friend class ControlArrayBase;

    ControlKind kind_;
    ControlArrayBase& array_;
    int index_;
    int32_t left_, top_, width_, height_;
    bool visible_, enabled_;
    Colour fore_, back_;
    double fontSize_;
    bool bold_;
    Alignment alignment_;
    uint32_t stack_ = 0;
    unsigned changes_ = 0;
};

class Label final : public Control {
public:
    Label(ControlArrayBase& array, int index, const ControlSpec& design)
        : Control(ControlKind::Label, array, index, design) {}
    const QString& caption() const { return text_; }
    void setCaption(const QString& caption);
};

class CommandButton final : public Control {
public:
    CommandButton(ControlArrayBase& array, int index, const ControlSpec& design)
        : Control(ControlKind::CommandButton, array, index, design) {}
    const QString& caption() const { return text_; }
    void setCaption(const QString& caption);
};

// A one-line text box with its caret and selection (characters, from 0).
class TextBox final : public Control {
public:
    TextBox(ControlArrayBase& array, int index, const ControlSpec& design)
        : Control(ControlKind::TextBox, array, index, design),
          passwordChar_(design.passwordChar),
          maxLength_(design.maxLength) {}

    const QString& text() const { return text_; }
    // A new text puts the caret at the start; the change handler runs when
    // the text differs (also for code that writes it, as the screens expect).
    void setText(const QString& text);

    int selStart() const { return selStart_; }
    int selLength() const { return selLength_; }
    QString selectedText() const { return text_.mid(selStart_, selLength_); }
    // Moves the caret (cut to the text) and clears the selection.
    void setSelStart(int start);
    // Cut to the characters after the caret.
    void setSelLength(int length);

    // A null character shows the text; any other is shown for each character.
    QChar passwordChar() const { return passwordChar_; }
    void setPasswordChar(QChar c);
    // The longest text typing makes (0 = no limit); a longer text set by code stays.
    int maxLength() const { return maxLength_; }
    void setMaxLength(int length);

    // Editing as typing does it: a character replaces the selection, back
    // space removes the selection or the character before the caret, delete
    // the selection or the character after it. Each runs the change handler.
    void typeCharacter(QChar c);
    void eraseBackward();
    void eraseForward();

    // For views: the widget's text changed from outside the form (paste,
    // input method, an assistive tool); the widget already shows `text`, so
    // nothing is reported back to it.
    void takeEditedText(const QString& text, int caret);
    // For views: where the widget's caret and selection are now.
    void takeSelection(int start, int length);

private:
    void replaceText(const QString& text, int caret);

    int selStart_ = 0;
    int selLength_ = 0;
    QChar passwordChar_;
    int maxLength_ = 0;
};

// A drawing surface; its array's paint handler draws it in twips.
class PictureBox final : public Control {
public:
    PictureBox(ControlArrayBase& array, int index, const ControlSpec& design)
        : Control(ControlKind::PictureBox, array, index, design) {}
    // Asks the view to paint the box again.
    void refresh() { touch(Picture); }
    // The drawing area in twips.
    int32_t scaleWidth() const { return width(); }
    int32_t scaleHeight() const { return height(); }
};

}  // namespace qv
