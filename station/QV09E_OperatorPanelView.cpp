// The status and operator panel on the main screen: its view of the controls
// and the handlers passed on to it.
#include "station/QV09E_OperatorPanelView.h"

#include "platform/Logging.h"
#include "platform/forms/Control.h"
#include "platform/forms/OperatorAlert.h"
#include "platform/forms/ScreenRegistry.h"
#include "station/OperatorCommands.h"
#include "station/QV09E.h"
#include "station/QV40.h"
#include "store/Store.h"

namespace qv {

// Joins the operator panel to the main screen in both directions. The view half lets the panel
// reach the screen's controls, timer, placement and other windows, and a control that cannot be
// found is skipped or read as empty, disabled or zero. The second half builds the panel, gives it
// callbacks into the screen and hooks the control events. A click thus runs from the control to
// the QV09E handler, on to the panel, and back through this view to the controls.
// setUpOperatorPanel must run before useScreens and the handlers, since they dereference the
// pointers it fills.
ControlArrayBase& QV09E_OperatorPanelView::array(Array a) const {
    switch (a) {
    case Array::Label1: return e_.Label1;
    case Array::Label4: return e_.Label4;
    case Array::Label6: return e_.Label6;
    case Array::Label8: return e_.Label8;
    case Array::Label9: return e_.Label9;
    case Array::Label18: return e_.Label18;
    case Array::Label19: return e_.Label19;
    case Array::Command1: return e_.Command1;
    case Array::Command2: return e_.Command2;
    }
    // A reference must be returned and there is no null to give, so a value outside the cases
    // above falls back to Label1.
    return e_.Label1;
}

// The array may hold labels or buttons, so the control's dynamic type picks the setter. When the
// index is not found, both casts yield null and nothing is changed.
void QV09E_OperatorPanelView::setCaption(Array a, int index, const QString& text) {
    Control* c = array(a).find(index);
    if (auto* l = dynamic_cast<Label*>(c))
        l->setCaption(text);
    else if (auto* b = dynamic_cast<CommandButton*>(c))
        b->setCaption(text);
}

void QV09E_OperatorPanelView::setBackColor(Array a, int index, Colour colour) {
    if (Control* c = array(a).find(index)) c->setBackColor(colour);
}

void QV09E_OperatorPanelView::setLeft(Array a, int index, int32_t left) {
    if (Control* c = array(a).find(index)) c->setLeft(left);
}

// A missing control counts as disabled, so callers need no separate test for its existence.
bool QV09E_OperatorPanelView::enabled(Array a, int index) const {
    Control* c = array(a).find(index);
    return c && c->enabled();
}

void QV09E_OperatorPanelView::setEnabled(Array a, int index, bool on) {
    if (Control* c = array(a).find(index)) c->setEnabled(on);
}

// A missing box reads the same as a blank one; the caller cannot tell them apart.
QString QV09E_OperatorPanelView::boxText(int box) const {
    TextBox* t = e_.Text1.get(box);
    return t ? t->text() : QString();
}

void QV09E_OperatorPanelView::setBoxText(int box, const QString& text) {
    if (TextBox* t = e_.Text1.get(box)) t->setText(text);
}

void QV09E_OperatorPanelView::setBoxSelection(int box, int start, int length) {
    if (TextBox* t = e_.Text1.get(box)) {
        t->setSelStart(start);
        t->setSelLength(length);
    }
}

int QV09E_OperatorPanelView::boxCaret(int box) const {
    TextBox* t = e_.Text1.get(box);
    return t ? t->selStart() : 0;
}

void QV09E_OperatorPanelView::focusBox(int box) {
    if (TextBox* t = e_.Text1.get(box)) t->setFocus();
}

// Timer2 is the timer whose ticks go to the alarm countdown; the panels view stops it again by
// setting the interval to 0.
void QV09E_OperatorPanelView::setProblemTimerInterval(int ms) { e_.Timer2.setInterval(ms); }

void QV09E_OperatorPanelView::setScreenBackColor(Colour c) { e_.setBackColor(c); }

void QV09E_OperatorPanelView::placeScreen(int32_t width, int32_t left) {
    e_.setWidth(width);
    e_.setLeft(left);
}

int32_t QV09E_OperatorPanelView::desktopWidth() const { return e_.windows().screenSize().width(); }

// Returns whether a screen was opened. The two windows the main screen owns are matched by name
// first, so they open even while no registry is set; other names need the registry and give false
// when it is absent or returns no form.
bool QV09E_OperatorPanelView::showScreen(const QString& name) {
    // The anomaly log viewer belongs to the main screen itself.
    if (name == QLatin1String("QV09H")) {
        e_.showAnomalyViewer();
        return true;
    }
    // So does the queue side panel.
    if (name == QLatin1String("QV40")) {
        e_.queuePanel().show();
        return true;
    }
    if (!screens_) {
        qCWarning(lcStation) << "QV09E: screen" << name << "is not available";
        return false;
    }
    return screens_->show(name) != nullptr;
}

// Gives 0 when the width cannot be told: no registry, an unknown name or no form. The name is
// checked with contains before the screen is asked for. QV40 is answered from the main screen's
// own panel, as in showScreen.
int32_t QV09E_OperatorPanelView::screenWidth(const QString& name) {
    if (name == QLatin1String("QV40")) return e_.queuePanel().width();
    if (!screens_ || !screens_->contains(name)) return 0;
    Form* f = screens_->screen(name);
    return f ? f->width() : 0;
}

void QV09E_OperatorPanelView::tell(const QString& text) { e_.windows().alerts().alert(text); }

void QV09E_OperatorPanelView::endProgram() { e_.windows().endProgram(); }

// ---- The main screen's side ------------------------------------------------

void QV09E::setUpOperatorPanel() {
    // The view has to exist before the panel, which is handed a reference to it just below.
    operatorPanelView_ = std::make_unique<QV09E_OperatorPanelView>(*this);
    operatorPanel_ = std::make_unique<OperatorPanel>(
        state, t_, store_.messages, OperatorPanelValues{pendingLanguage, screenLanguage, supervisorStarted, editedChannelBox},
        *operatorPanelView_);
    // The callbacks capture this, so they are valid as long as the screen that owns the panel
    // lives. They are filled in before the control events are hooked, so that no click can reach a
    // panel with empty calls.
    OperatorPanelCalls& c = operatorPanel_->calls;
    c.prints1 = [this] { prints1(); };
    c.PRINT55 = [this](int16_t mode) { PRINT55(mode); };
    c.Command1_Click = [this](int i) { Command1_Click(i); };
    c.Command2_Click = [this](int i) { Command2_Click(i); };
    c.pvbvb = [this] { pvbvb(); };
    c.prererer = [this](int16_t code, int16_t ch, int16_t bottle) { prererer(code, ch, bottle); };
    c.printbbs = [this](int16_t view) { printbbs(view); };
    c.stopMachineForEnd = [this] { return operatorCommands().stopMachineForEnd(); };

    // Three label arrays share one handler and pass on just the index: a click on Label10(3) or
    // Label16(3) is handled exactly as one on Label2(3).
    Label2.onClick([this](int i) { Label2_Click(i); });
    Label10.onClick([this](int i) { Label2_Click(i); });
    Label16.onClick([this](int i) { Label2_Click(i); });
    Label6.onClick([this](int i) { Label6_Click(i); });
    Label8.onClick([this](int i) { Label8_Click(i); });
    Label9.onClick([this](int i) { Label9_Click(i); });
    Text1.onGotFocus([this](int i) { Text1_GotFocus(i); });
    // The key code travels by reference through the handler into the panel, so a change made there
    // is seen by the control that raised the event. The third argument is dropped. Key presses
    // below work the same way.
    Text1.onKeyDown([this](int i, int& keyCode, int) { Text1_KeyDown(i, keyCode); });
    Text1.onKeyPress([this](int i, int& key) { Text1_KeyPress(i, key); });
}

// Until the view has a registry, showScreen logs a warning and returns false for screens the main
// screen does not own.
void QV09E::useScreens(ScreenRegistry& screens) { operatorPanelView_->useScreens(screens); }

// Besides clicks, start-up calls this directly: Form_Activate passes index 46, the prompt banner.
void QV09E::Label1_Click(int index) { operatorPanel_->Label1_Click(index); }
void QV09E::Label2_Click(int index) { operatorPanel_->Label2_Click(index); }
void QV09E::Label6_Click(int index) { operatorPanel_->Label6_Click(index); }
void QV09E::Label8_Click(int index) { operatorPanel_->Label8_Click(index); }
void QV09E::Label9_Click(int index) { operatorPanel_->Label9_Click(index); }
void QV09E::Label18_Click(int index) { operatorPanel_->Label18_Click(index); }
void QV09E::Label19_Click(int index) { operatorPanel_->Label19_Click(index); }
void QV09E::Text1_GotFocus(int index) { operatorPanel_->Text1_GotFocus(index); }
void QV09E::Text1_KeyDown(int index, int& keyCode) { operatorPanel_->Text1_KeyDown(index, keyCode); }
void QV09E::Text1_KeyPress(int index, int& key) { operatorPanel_->Text1_KeyPress(index, key); }
// Also reached from the bottle supervisor, whose calls include this handler, so it can run without
// the operator leaving the box.
void QV09E::Text1_LostFocus(int index) { operatorPanel_->Text1_LostFocus(index); }

}  // namespace qv
