/*
 * Turns an array name and an index into a control of the main screen, so that the operator
 * commands and the cup slot filling can read and change controls without knowing the window. Each
 * access by index goes through array() and then find(), and an index without a control reads as
 * empty or disabled and ignores writes. The remaining calls act on the window itself: its colour,
 * its main loop timer, its alerts and the end of the program. The view keeps no state beyond a
 * reference to the screen.
 */
#pragma once

// The main screen's controls as the operator commands and the cup slot
// filling see them.
#include "platform/forms/Control.h"
#include "platform/forms/WindowManager.h"
#include "station/OperatorCommandsView.h"
#include "station/QV09E.h"

namespace qv {

class QV09E::CommandsView final : public OperatorCommandsView {
public:
    explicit CommandsView(QV09E& e) : e_(e) {}

    QString caption(Array a, int index) const override {
        // A missing control needs no test of its own: dynamic_cast of a null pointer gives null,
        // so the code falls through to the empty string.
        Control* c = array(a).find(index);
        if (auto* l = dynamic_cast<Label*>(c)) return l->caption();
        if (auto* b = dynamic_cast<CommandButton*>(c)) return b->caption();
        if (auto* t = dynamic_cast<TextBox*>(c)) return t->text();
        return QString();
    }
    // The text goes to the caption of a label or button but to the contents of a text box. A
    // control of another kind is left alone.
    void setCaption(Array a, int index, const QString& text) override {
        Control* c = array(a).find(index);
        if (auto* l = dynamic_cast<Label*>(c))
            l->setCaption(text);
        else if (auto* b = dynamic_cast<CommandButton*>(c))
            b->setCaption(text);
        else if (auto* t = dynamic_cast<TextBox*>(c))
            t->setText(text);
    }
    void setBackColor(Array a, int index, Colour colour) override {
        if (Control* c = array(a).find(index)) c->setBackColor(colour);
    }
    void setForeColor(Array a, int index, Colour colour) override {
        if (Control* c = array(a).find(index)) c->setForeColor(colour);
    }
    void setLeft(Array a, int index, int32_t left) override {
        if (Control* c = array(a).find(index)) c->setLeft(left);
    }
    bool enabled(Array a, int index) const override {
        Control* c = array(a).find(index);
        // A missing control counts as disabled.
        return c && c->enabled();
    }
    void setEnabled(Array a, int index, bool on) override {
        if (Control* c = array(a).find(index)) c->setEnabled(on);
    }
    void setWindowColour(Colour colour) override { e_.setBackColor(colour); }
    void setMainLoopInterval(int ms) override { e_.Timer1.setInterval(ms); }
    bool linked() const override { return e_.linked_; }
    // Runs the box's lost-focus handling directly, without the focus having to move.
    void boxLeft(int index) override { e_.Text1_LostFocus(index); }
    void tell(const QString& text) override { e_.alert(text); }
    // Only Yes confirms; another answer counts as a refusal.
    bool confirm(const QString& text) override { return e_.alert(text, AlertButtons::YesNo) == AlertAnswer::Yes; }
    void endProgram() override { e_.windows().endProgram(); }

private:
    // Const although it hands out a changeable array: the constness covers the reference e_, not
    // the screen behind it. A new enumerator needs a case here, or it ends up at the Label1
    // fallback.
    ControlArrayBase& array(Array a) const {
        switch (a) {
        case Array::Command1: return e_.Command1;
        case Array::Command2: return e_.Command2;
        case Array::Label1: return e_.Label1;
        case Array::Label4: return e_.Label4;
        case Array::Label5: return e_.Label5;
        case Array::Label8: return e_.Label8;
        case Array::Label9: return e_.Label9;
        case Array::Label12: return e_.Label12;
        case Array::Label18: return e_.Label18;
        case Array::Label19: return e_.Label19;
        case Array::Text1: return e_.Text1;
        }
        return e_.Label1;
    }

    // Not owned; the screen has to outlive this view.
    QV09E& e_;
};

}  // namespace qv
