/*
 * Shows a form as a Qt window and carries input back to it. flush() takes the changes the form has
 * collected, creates or updates one widget per control, then lays out the arrays, restores the
 * stacking and applies the window's own properties. Input goes through route(), which runs a
 * handler on the form and flushes at once; changes made outside an event reach flush() by a queued
 * call. Widgets keep their control in a Bound, which turns null when the controls are dropped, so
 * events test it before use.
 */
#include "platform/forms/FormView.h"

#include "platform/forms/FormViewLayout.h"
#include "platform/forms/KeyCodes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

namespace {

// Key code of a key event as the key-down handlers know them, 0 for none.
int keyCodeOf(const QKeyEvent& e) {
    const int k = e.key();
    // Qt numbers letters, digits and function keys in sequence, so an offset is enough: Key_C
    // gives 'A' + 2 = 67.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    // Digits on the keypad have codes of their own: 5 on the main row gives 48 + 5 = 53, on the
    // keypad 96 + 5 = 101.
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return (e.modifiers() & Qt::KeypadModifier ? 96 : '0') + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return key::F1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::Enter;
    case Qt::Key_Backspace: return key::Backspace;
    case Qt::Key_Tab: return key::Tab;
    case Qt::Key_Escape: return key::Escape;
    case Qt::Key_Space: return key::Space;
    case Qt::Key_PageUp: return key::PageUp;
    case Qt::Key_PageDown: return key::PageDown;
    case Qt::Key_End: return key::End;
    case Qt::Key_Home: return key::Home;
    case Qt::Key_Left: return key::Left;
    case Qt::Key_Up: return key::Up;
    case Qt::Key_Right: return key::Right;
    case Qt::Key_Down: return key::Down;
    case Qt::Key_Insert: return key::Insert;
    case Qt::Key_Delete: return key::Delete;
    case Qt::Key_Shift: return key::Shift;
    case Qt::Key_Control: return key::Control;
    case Qt::Key_Alt: return key::Alt;
    default: return 0;
    }
}

int shiftOf(const QKeyEvent& e) {
    int s = 0;
    if (e.modifiers() & Qt::ShiftModifier) s |= key::ShiftBit;
    if (e.modifiers() & Qt::ControlModifier) s |= key::ControlBit;
    if (e.modifiers() & Qt::AltModifier) s |= key::AltBit;
    return s;
}

// The character a key types into a text box: a printable one, or Enter,
// back space and escape; none for shortcuts and movement keys.
QChar characterOf(const QKeyEvent& e) {
    // Without a character, Ctrl+C or Ctrl+V takes the path in keyPressEvent() that hands the key
    // on to the line edit.
    if (e.modifiers() & Qt::ControlModifier) return QChar();
    switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(key::Enter);
    case Qt::Key_Backspace: return QChar(key::Backspace);
    case Qt::Key_Escape: return QChar(key::Escape);
    default: break;
    }
    const QString t = e.text();
    if (t.size() == 1 && t.at(0).isPrint()) return t.at(0);
    return QChar();
}

// Gives the horizontal part only; apply() adds the vertical centring.
Qt::Alignment alignmentOf(Alignment a) {
    switch (a) {
    case Alignment::Right: return Qt::AlignRight;
    case Alignment::Center: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// Common part of the control widgets: which control they show. Dropped
// (nullptr) the moment the form destroys its controls.
struct Bound {
    FormView* view;
    Control* control;
};

class LabelWidget final : public QLabel {
public:
    LabelWidget(FormView* view, Control* c) : QLabel(view), b{view, c} {
        // A caption with angle brackets is shown as written and not read as rich text.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAutoFillBackground(true);
        setFocusPolicy(Qt::NoFocus);
    }
    Bound b;

    // The font the caption is drawn in now.
    QFont drawnFont() const {
        const int flags = int(alignment()) | Qt::TextWordWrap;
        const QRect room = contentsRect();
        // The fit is worked out again only when one of its inputs has changed; repaints in between
        // reuse the stored font.
        if (fitted_.text != text() || fitted_.room != room || fitted_.flags != flags || fitted_.base != font())
            fitted_ = {text(), room, flags, font(), fittedFont(font(), room, flags, text())};
        return fitted_.font;
    }

protected:
    // Draws the caption here and not through QLabel, because the fitted font can differ from
    // font(). The rectangle and flags must be the ones drawnFont() fits with, or the text would
    // wrap differently from what was measured.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(drawnFont());
        p.setPen(palette().color(foregroundRole()));
        p.drawText(contentsRect(), int(alignment()) | Qt::TextWordWrap, text());
    }

    // An accepted press does not travel on to the form view, and it makes Qt send the release to
    // this widget.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        // Letting go outside the label cancels the click, as it does on a button.
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()) || !b.control) return;
        // The click is passed on by array and index, because the handler may unload the form and
        // so destroy the control.
        ControlArrayBase& a = b.control->array();
        const int i = b.control->index();
        b.view->route([&] { a.click(i); });
    }

private:
    // A font together with the inputs it was fitted for. flags starts at 0, a value drawnFont()
    // never looks up because it always includes TextWordWrap, so the first call does the fitting.
    struct Fitted {
        QString text;
        QRect room;
        int flags = 0;
        QFont base, font;
    };
    mutable Fitted fitted_;
};

class ButtonWidget final : public QPushButton {
public:
    ButtonWidget(FormView* view, Control* c) : QPushButton(view), b{view, c} {
        setAutoDefault(false);
        setFocusPolicy(Qt::StrongFocus);
        // The signal also covers presses by the keyboard and by code, so all of them reach the
        // click handler the same way.
        connect(this, &QPushButton::clicked, this, [this] {
            if (!b.control) return;
            ControlArrayBase& a = b.control->array();
            const int i = b.control->index();
            b.view->route([&] { a.click(i); });
        });
    }
    Bound b;

protected:
    void focusInEvent(QFocusEvent* e) override {
        QPushButton::focusInEvent(e);
        // Focus coming back from a closed popup, such as a context menu, is no move of the focus
        // to the form, so no handler runs.
        if (e->reason() == Qt::PopupFocusReason || !b.control) return;
        Control* c = b.control;
        // If the view set this focus on the form's behalf, the form already has c as its focused
        // control and moveFocus() returns at once.
        b.view->route([c] { c->form().moveFocus(c); });
    }
};

class TextWidget final : public QLineEdit {
public:
    TextWidget(FormView* view, Control* c) : QLineEdit(view), b{view, c} {
        setFocusPolicy(Qt::StrongFocus);
        // Every change of the widget's text that the form did not make
        // (paste, input method, an assistive tool, code that sets it)
        // reaches the form once; the form's own texts are not sent back.
        connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (showingForm_) return;
            setAccessibleDescription(text);
            if (!b.control) return;
            TextBox* box = static_cast<TextBox*>(b.control);
            const int caret = cursorPosition();
            // text can be captured by reference because route() runs the lambda before it returns.
            b.view->route([box, &text, caret] { box->takeEditedText(text, caret); });
        });
    }
    Bound b;

    // Shows the form's text and limit without reporting them back as edits.
    void showFormText(const QString& t, int maxLength) {
        // Raised before setMaxLength() too, since a lower limit can cut the present text and emit
        // textChanged. The earlier value is put back at the end, so a nested call does not drop
        // the guard too soon.
        const bool was = std::exchange(showingForm_, true);
        setMaxLength(maxLength);
        // Qt's setText() drops the selection and the undo history and moves the caret to the end,
        // so an equal text is left alone.
        if (text() != t) setText(t);
        showingForm_ = was;
    }

    // The widget's caret and selection, told to the box before an event.
    void syncSelection() {
        if (!b.control) return;
        TextBox* box = static_cast<TextBox*>(b.control);
        // With "abcdef" in the box and "cde" selected this reports (2, 3); a bare caret after "b"
        // is reported as (2, 0).
        if (hasSelectedText())
            box->takeSelection(selectionStart(), int(selectedText().size()));
        else
            box->takeSelection(cursorPosition(), 0);
    }

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        if (e->reason() == Qt::PopupFocusReason || !b.control) return;
        // Comes before moveFocus(), so a got-focus handler finds the widget's present selection in
        // the box.
        syncSelection();
        Control* c = b.control;
        b.view->route([c] { c->form().moveFocus(c); });
    }

    // Offers each key to the form first. A key with a character, which includes Enter, back space
    // and escape, and the Delete key go to keyStroke() and never reach QLineEdit; text the form
    // changes comes back through flush(). Other keys run the key-down handler and are then left to
    // QLineEdit, unless the handler swallowed them.
    void keyPressEvent(QKeyEvent* e) override {
        if (!b.control) {
            QLineEdit::keyPressEvent(e);
            return;
        }
        syncSelection();
        Control* c = b.control;
        // The cast relies on create(), which makes this widget only for ControlKind::TextBox.
        auto& boxes = static_cast<TextBoxArray&>(c->array());
        const int index = c->index();
        const int code = keyCodeOf(*e);
        const int shift = shiftOf(*e);
        const QChar ch = characterOf(*e);
        // A key the handler swallows still counts as taken, otherwise Qt would offer it to the
        // parent widget.
        e->accept();
        if (ch.isNull() && code != key::Delete) {
            // Movement keys and shortcuts: the key-down handler, then the
            // widget's own handling (a paste comes back as an edit).
            bool pass = true;
            b.view->route([&] {
                int k = code;
                if (k != 0) boxes.keyDown(index, k, shift);
                // A handler swallows the key by setting k to 0. A key without a code starts at 0
                // and skips the handler, so code == 0 lets it pass.
                pass = k != 0 || code == 0;
            });
            // If the handler unloaded the form, b.control is null by now and this widget is only
            // waiting to be deleted.
            if (pass && b.control == c) {
                QLineEdit::keyPressEvent(e);
                // The key may have moved the caret or changed the selection, and the box must know
                // before the next handler asks for them.
                syncSelection();
            }
            return;
        }
        b.view->route([&] { boxes.keyStroke(index, code, shift, ch); });
    }

private:
    bool showingForm_ = false;
};

class PictureWidget final : public QWidget {
public:
    PictureWidget(FormView* view, Control* c) : QWidget(view), b{view, c} {
        setAutoFillBackground(true);
        // A click gives it the focus, while the Tab key passes it by.
        setFocusPolicy(Qt::ClickFocus);
    }
    Bound b;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!b.control) return;
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        // Paint handlers draw in twips: after this scaling one drawing unit is one twip.
        p.scale(1.0 / FormView::twipsPerPixel, 1.0 / FormView::twipsPerPixel);
        auto& pictures = static_cast<PictureBoxArray&>(b.control->array());
        const int i = b.control->index();
        // Uses deliver() and not route(), because a flush would alter widgets in the middle of a
        // paint. What the handler changes on the form is shown by a later flush.
        b.control->form().deliver([&] { pictures.paint(i, p); });
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()) || !b.control) return;
        ControlArrayBase& a = b.control->array();
        const int i = b.control->index();
        b.view->route([&] { a.click(i); });
    }
    void focusInEvent(QFocusEvent* e) override {
        QWidget::focusInEvent(e);
        if (e->reason() == Qt::PopupFocusReason || !b.control) return;
        Control* c = b.control;
        b.view->route([c] { c->form().moveFocus(c); });
    }
};

// Each widget class holds its own Bound, so the types are tried in turn; dynamic_cast is used
// because they declare no Q_OBJECT. A new widget class has to be added here, or detach() and
// controlsDropped() would leave its control pointer standing.
Bound* boundOf(QWidget* w) {
    if (auto* x = dynamic_cast<LabelWidget*>(w)) return &x->b;
    if (auto* x = dynamic_cast<TextWidget*>(w)) return &x->b;
    if (auto* x = dynamic_cast<ButtonWidget*>(w)) return &x->b;
    if (auto* x = dynamic_cast<PictureWidget*>(w)) return &x->b;
    return nullptr;
}

}  // namespace

// Rounds to the nearest pixel, so the way back to twips is not exact; noteWindowGeometry() allows
// for that.
int FormView::pixels(int32_t twips) { return int(std::lround(double(twips) / twipsPerPixel)); }

FormView::FormView(Form& form, QWidget* parent) : QWidget(parent, Qt::Window), form_(&form) {
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    // Attaching discards the pending changes, so the present state is read in full below: the
    // controls by buildAll(), the window's properties by applyForm().
    form_->setListener(this);
    if (form_->isLoaded()) buildAll();
    applyForm(~0u & ~unsigned(Form::Focus));
}

FormView::~FormView() { detach(); }

void FormView::detach() {
    if (!form_) return;
    // The form may have been given another listener since, and that one must stay.
    if (form_->listener() == this) form_->setListener(nullptr);
    form_ = nullptr;
    // The widgets remain, but without a control their events no longer reach the form.
    for (QWidget* w : std::as_const(widgets_))
        if (Bound* b = boundOf(w)) b->control = nullptr;
}

void FormView::formChanged() {
    if (flushPending_) return;
    flushPending_ = true;
    // Queued, so a run of changes is applied once and not from inside the setter that made them.
    // With this as the context object, Qt discards the call if the view is destroyed first.
    QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
}

void FormView::controlsDropped() {
    for (QWidget* w : std::as_const(widgets_)) {
        if (Bound* b = boundOf(w)) b->control = nullptr;
        // Hidden now and deleted later: the unload may come from an event of this very widget,
        // which Qt has not finished with.
        w->hide();
        w->deleteLater();
    }
    widgets_.clear();
}

void FormView::route(const std::function<void()>& event) {
    if (!form_) return;
    form_->deliver(event);
    // Runs after a failed handler as well, since deliver() holds the error back, and what it
    // changed before failing is shown. flush() tests form_ again because the event may have
    // detached the view.
    flush();
}

void FormView::flush() {
    // Cleared first, so a change reported while this runs can queue another flush.
    flushPending_ = false;
    if (!form_) return;
    unsigned f = form_->takeFormChanges();
    std::vector<Control*> changed = form_->takeChangedControls();
    // buildAll() applies each control in full, so the list of single changes is not needed any
    // more. The new widgets lack the keyboard focus, so the Focus bit is added when the form has a
    // focused control.
    if (f & Form::Controls) {
        buildAll();
        changed.clear();
        if (form_->focusedControl()) f |= Form::Focus;
    }
    for (Control* c : changed) apply(*c, c->takeChanges());
    // Layout and stacking wait until all changed controls are applied and their widgets exist. The
    // form comes last, because its Focus step looks up the widget of the focused control.
    layArrays();
    restack();
    applyForm(f);
}

void FormView::restack() {
    if (!std::exchange(restackDue_, false) || !form_) return;
    // Bottom to top: the designed order, then the raised controls by their raise.
    std::vector<Control*> order;
    for (ControlArrayBase* a : form_->arrays()) a->forEachControl([&](Control& c) { order.push_back(&c); });
    // A stable sort keeps the array and index order among equal numbers. With A 0, B 2 and C 0 the
    // widgets are raised as A, C, B, which leaves B on top; controlAt() settles ties the same way.
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->stackOrder() < b->stackOrder(); });
    for (Control* c : order)
        if (QWidget* w = widgets_.value(c)) w->raise();
}

void FormView::layArrays() {
    // Emptied before the work, so a later mark waits for the next call. The set serves only for
    // look-up: the loop runs over the form's own arrays and never follows a pointer from the set.
    const auto arrays = std::exchange(arraysToLay_, {});
    if (!form_) return;
    for (ControlArrayBase* a : form_->arrays()) {
        if (!arrays.contains(a)) continue;
        std::vector<Control*> controls;
        std::vector<QRect> twipRects;
        a->forEachControl([&](Control& c) {
            controls.push_back(&c);
            twipRects.emplace_back(c.left(), c.top(), c.width(), c.height());
        });
        // The loop below needs one rectangle per control, in the order of twipRects. Widgets
        // already in place are skipped, which saves them a needless resize.
        const std::vector<QRect> px = pixelRectsOf(twipRects, twipsPerPixel);
        for (size_t i = 0; i < controls.size(); ++i)
            if (QWidget* w = widgets_.value(controls[i]); w && w->geometry() != px[i]) w->setGeometry(px[i]);
    }
}

void FormView::buildAll() {
    if (!form_->isLoaded()) return;
    for (ControlArrayBase* a : form_->arrays())
        a->forEachControl([this](Control& c) {
            // Takes the pending bits off the control, since Control::All covers them.
            c.takeChanges();
            apply(c, Control::All);
        });
    layArrays();
    restack();
}

QWidget* FormView::create(Control& c) {
    QWidget* w = nullptr;
    switch (c.kind()) {
    case ControlKind::Label: w = new LabelWidget(this, &c); break;
    case ControlKind::TextBox: w = new TextWidget(this, &c); break;
    case ControlKind::CommandButton: w = new ButtonWidget(this, &c); break;
    case ControlKind::PictureBox: w = new PictureWidget(this, &c); break;
    }
    // For Label1 with index 2 the object name is Label1_2 and the accessible name Label1(2).
    w->setObjectName(QStringLiteral("%1_%2").arg(c.array().name()).arg(c.index()));
    // Assistive tools and outside UI tests find a control as the handlers know it.
    w->setAccessibleName(QStringLiteral("%1(%2)").arg(c.array().name()).arg(c.index()));
    // As their parent the view owns the widgets; this map only finds them by control.
    widgets_.insert(&c, w);
    return w;
}

// Brings one control's widget up to date with the given bits and creates it first if there is
// none. Geometry and stacking are only marked as due, because they depend on other controls, so
// callers have to run layArrays() and restack() afterwards.
void FormView::apply(Control& c, unsigned changes) {
    QWidget* w = widgets_.value(&c);
    if (!w) {
        w = create(c);
        // A new widget shows nothing of the control yet, so the bits passed in would not be
        // enough.
        changes = Control::All;
        restackDue_ = true;  // a new widget lies on top until it is put in its place
    }
    if (changes & Control::Stacking) restackDue_ = true;
    // The pixels of a cell depend on the other cells of its array.
    if (changes & Control::Geometry) arraysToLay_.insert(&c.array());
    if (changes & Control::Enabling) w->setEnabled(c.enabled());
    if (changes & Control::Colours) {
        // Text boxes, buttons and the other widgets paint with different palette roles, so a
        // colour must go into the pair its kind uses.
        QPalette::ColorRole backRole = QPalette::Window, foreRole = QPalette::WindowText;
        if (c.kind() == ControlKind::TextBox) {
            backRole = QPalette::Base;
            foreRole = QPalette::Text;
        } else if (c.kind() == ControlKind::CommandButton) {
            backRole = QPalette::Button;
            foreRole = QPalette::ButtonText;
        }
        // Defaults are read from the application's palette, because the widget's own may still
        // hold the colour the control had before.
        const QPalette app = QApplication::palette();
        // A label or picture box without a colour of its own shows the
        // button face, as the screens were drawn with.
        const QColor defaultBack = c.kind() == ControlKind::Label || c.kind() == ControlKind::PictureBox
                                       ? app.color(QPalette::Button)
                                       : app.color(backRole);
        QPalette p = w->palette();
        p.setColor(backRole, c.backColor().isDefault() ? defaultBack : c.backColor().toQColor());
        const QColor fore = c.foreColor().isDefault() ? app.color(foreRole) : c.foreColor().toQColor();
        // The disabled group keeps its text colour, so a disabled control still looks disabled
        // whatever its foreColor() is.
        p.setColor(QPalette::Active, foreRole, fore);
        p.setColor(QPalette::Inactive, foreRole, fore);
        w->setPalette(p);
    }
    if (changes & Control::Font) {
        // Starts from the view's font, so a control with a font size of 0 keeps the view's size.
        QFont font = this->font();
        if (c.fontSize() > 0) font.setPointSizeF(c.fontSize());
        font.setBold(c.fontBold());
        w->setFont(font);
    }
    if (changes & Control::Content) {
        switch (c.kind()) {
        case ControlKind::Label: {
            auto* l = static_cast<QLabel*>(w);
            l->setText(static_cast<Label&>(c).caption());
            l->setAccessibleDescription(l->text());
            l->setAlignment(alignmentOf(c.alignment()) | Qt::AlignVCenter);
            break;
        }
        case ControlKind::CommandButton: {
            const QString& caption = static_cast<CommandButton&>(c).caption();
            static_cast<QPushButton*>(w)->setText(caption);
            w->setAccessibleDescription(caption);
            break;
        }
        case ControlKind::TextBox: {
            auto* e = static_cast<TextWidget*>(w);
            const QString& t = static_cast<TextBox&>(c).text();
            // The limit set below is never shorter than the text: maxLength 5 with a text of 8
            // characters gives 8, so Qt does not cut it. A box without a limit gets 32767, the
            // default of QLineEdit.
            const auto& box = static_cast<TextBox&>(c);
            e->setEchoMode(box.passwordChar().isNull() ? QLineEdit::Normal : QLineEdit::Password);
            // The limit holds for typing; a longer text the screen set stays whole.
            e->showFormText(t, box.maxLength() > 0 ? std::max(box.maxLength(), int(t.size())) : 32767);
            e->setAccessibleDescription(t);
            e->setAlignment(alignmentOf(c.alignment()) | Qt::AlignVCenter);
            // Setting a text moves the caret, so the box's own selection is applied again below.
            changes |= Control::Selection;
            break;
        }
        case ControlKind::PictureBox: break;
        }
    }
    if ((changes & Control::Selection) && c.kind() == ControlKind::TextBox) {
        auto* e = static_cast<QLineEdit*>(w);
        const auto& box = static_cast<TextBox&>(c);
        // A length of 0 needs the other call: setCursorPosition() places the caret and removes a
        // selection left in the widget.
        if (box.selLength() > 0)
            e->setSelection(box.selStart(), box.selLength());
        else
            e->setCursorPosition(box.selStart());
    }
    // The picture has no stored content; update() asks for a repaint, which runs the paint
    // handler.
    if ((changes & Control::Picture) && c.kind() == ControlKind::PictureBox) w->update();
    // Comes last, so a new widget gets its colours, font and content before it is shown.
    if (changes & Control::Visibility) w->setVisible(c.visible());
}

void FormView::applyForm(unsigned changes) {
    if (!form_) return;
    if (changes & Form::Caption) setWindowTitle(form_->caption());
    if (changes & Form::BackColour) {
        QPalette p = palette();
        const Colour c = form_->backColor();
        p.setColor(QPalette::Window, c.isDefault() ? QApplication::palette().color(QPalette::Button) : c.toQColor());
        setPalette(p);
    }
    if (changes & Form::Enabling) setEnabled(form_->enabled());
    if (changes & Form::Geometry) applyWindowGeometry();
    if (changes & Form::State) {
        // Only these two bits are replaced; others, such as full screen, stay as they are.
        Qt::WindowStates s = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        if (form_->windowState() == WindowState::Minimized) s |= Qt::WindowMinimized;
        if (form_->windowState() == WindowState::Maximized) s |= Qt::WindowMaximized;
        setWindowState(s);
    }
    // When the form has no focused control, the keyboard focus stays where Qt has it.
    if (changes & Form::Focus) {
        if (Control* c = form_->focusedControl())
            if (QWidget* w = widgets_.value(c); w && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
    }
}

void FormView::applyWindowGeometry() {
    if (!form_) return;
    // move() and resize() raise events that end in noteWindowGeometry(). The flag keeps it from
    // storing the new position with the old size in between.
    applyingGeometry_ = true;
    // The form's size is its window's, frame included; the frame is known
    // once the window is shown.
    const QSize frame = isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
    move(pixels(form_->left()), pixels(form_->top()));
    // In Qt move() counts the frame and resize() does not: a form 300 pixels wide with 16 pixels
    // of frame gets an inner width of 284.
    resize(std::max(1, pixels(form_->width()) - frame.width()), std::max(1, pixels(form_->height()) - frame.height()));
    applyingGeometry_ = false;
}

void FormView::noteWindowGeometry() {
    // Before the window is shown its frame is not known, and the sizes taken back would lack it.
    if (!form_ || applyingGeometry_ || !isVisible()) return;
    const QRect f = frameGeometry();
    // Only a real move by the operator is taken back: a position the form
    // set itself stays exact in twips.
    const int32_t left = f.x() == pixels(form_->left()) ? form_->left() : twips(f.x());
    // Each value is judged by itself, so a window that was only moved keeps its exact width and
    // height.
    const int32_t top = f.y() == pixels(form_->top()) ? form_->top() : twips(f.y());
    const int32_t width = f.width() == pixels(form_->width()) ? form_->width() : twips(f.width());
    const int32_t height = f.height() == pixels(form_->height()) ? form_->height() : twips(f.height());
    form_->takeWindowGeometry(left, top, width, height);
}

void FormView::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (!form_) return;
    if (e->type() == QEvent::ActivationChange) {
        // Runs for both directions, with false when the window stops being the active one.
        if (activation_) activation_(isActiveWindow());
    } else if (e->type() == QEvent::WindowStateChange) {
        // A window minimized while maximized can carry both bits, so the minimized one is tested
        // first.
        const Qt::WindowStates s = windowState();
        form_->takeWindowState(s & Qt::WindowMinimized   ? WindowState::Minimized
                               : s & Qt::WindowMaximized ? WindowState::Maximized
                                                         : WindowState::Normal);
    }
}

void FormView::closeEvent(QCloseEvent* e) {
    // The close box unloads the form unless it keeps its window; the window
    // manager then drops the view.
    e->ignore();
    // Going through route() logs an error from the handler and, if the window stays, shows at once
    // what the handler changed.
    if (Form* f = form_) route([f] { f->closeBoxClicked(); });
}

void FormView::mousePressEvent(QMouseEvent* e) { e->accept(); }

// Clicks on an enabled label or picture box do not arrive here, because those widgets accept their
// own mouse events.
void FormView::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton || !form_) return;
    Form* f = form_;
    route([f] { f->clicked(); });
}

// Comes for moves by the operator and by applyWindowGeometry() alike; noteWindowGeometry() tells
// them apart.
void FormView::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    noteWindowGeometry();
}

void FormView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    noteWindowGeometry();
}

}  // namespace qv
