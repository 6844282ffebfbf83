// The main screen's labels, buttons, bottle boxes and window as the status
// and operator panel reaches them.
#include "station/MainScreenOperatorPanelView.h"

#include "platform/Logging.h"
#include "platform/forms/Control.h"
#include "platform/forms/OperatorAlert.h"
#include "platform/forms/ScreenRegistry.h"
#include "station/QV09E.h"
#include "station/QV40.h"

namespace qv {

// The one place where an array name becomes a control array; a new enumerator needs a case here or
// its requests land on Label1.
ControlArrayBase& MainScreenOperatorPanelView::array(Array a) const {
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
    return e_.Label1;
}

void MainScreenOperatorPanelView::setCaption(Array a, int index, const QString& text) {
    Control* c = array(a).find(index);
    // Labels and buttons each have their own setCaption, so the kind is tested at run time. A
    // missing control is null, both casts then give null, and nothing is written; a control of
    // another kind is passed over in the same way.
    if (auto* l = dynamic_cast<Label*>(c))
        l->setCaption(text);
    else if (auto* b = dynamic_cast<CommandButton*>(c))
        b->setCaption(text);
}

void MainScreenOperatorPanelView::setBackColor(Array a, int index, Colour colour) {
    if (Control* c = array(a).find(index)) c->setBackColor(colour);
}

void MainScreenOperatorPanelView::setLeft(Array a, int index, int32_t left) {
    if (Control* c = array(a).find(index)) c->setLeft(left);
}

bool MainScreenOperatorPanelView::enabled(Array a, int index) const {
    Control* c = array(a).find(index);
    // A control that is not there reads as disabled, so a caller need not test for it first.
    return c && c->enabled();
}

void MainScreenOperatorPanelView::setEnabled(Array a, int index, bool on) {
    if (Control* c = array(a).find(index)) c->setEnabled(on);
}

QString MainScreenOperatorPanelView::boxText(int box) const {
    TextBox* t = e_.Text1.get(box);
    // A missing box and an empty box give the same answer.
    return t ? t->text() : QString();
}

void MainScreenOperatorPanelView::setBoxText(int box, const QString& text) {
    if (TextBox* t = e_.Text1.get(box)) t->setText(text);
}

void MainScreenOperatorPanelView::setBoxSelection(int box, int start, int length) {
    if (TextBox* t = e_.Text1.get(box)) {
        t->setSelStart(start);
        t->setSelLength(length);
    }
}

int MainScreenOperatorPanelView::boxCaret(int box) const {
    TextBox* t = e_.Text1.get(box);
    // Zero for a missing box is also the caret's place at the start of a text.
    return t ? t->selStart() : 0;
}

void MainScreenOperatorPanelView::focusBox(int box) {
    if (TextBox* t = e_.Text1.get(box)) t->setFocus();
}

// The same Timer2 that the countdown view stops by setting its interval to 0.
void MainScreenOperatorPanelView::setProblemTimerInterval(int ms) { e_.Timer2.setInterval(ms); }

void MainScreenOperatorPanelView::setScreenBackColor(Colour c) { e_.setBackColor(c); }

void MainScreenOperatorPanelView::placeScreen(int32_t width, int32_t left) {
    e_.setWidth(width);
    e_.setLeft(left);
}

// The width of the display, not of the main screen's own window; placeScreen sets the latter.
int32_t MainScreenOperatorPanelView::desktopWidth() const { return e_.windows().screenSize().width(); }

// True means the screen was shown. The two screens owned by the main screen are answered before
// the registry is looked at, so they open even when no registry has been set.
bool MainScreenOperatorPanelView::showScreen(const QString& name) {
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
    // No registry is a normal state until useScreens has been called; the request is logged and
    // refused.
    if (!screens_) {
        qCWarning(lcStation) << "QV09E: screen" << name << "is not available";
        return false;
    }
    // The registry answers with null when it could not show the screen, and that becomes false.
    return screens_->show(name) != nullptr;
}

int32_t MainScreenOperatorPanelView::screenWidth(const QString& name) {
    // The queue panel is measured directly, as it belongs to the main screen and not to the
    // registry.
    if (name == QLatin1String("QV40")) return e_.queuePanel().width();
    // Without a registry, or for a name it does not hold, the width is 0, so the caller can reckon
    // with it as a screen that takes no room. The name is tested before the screen is asked for.
    if (!screens_ || !screens_->contains(name)) return 0;
    Form* f = screens_->screen(name);
    return f ? f->width() : 0;
}

void MainScreenOperatorPanelView::tell(const QString& text) { e_.windows().alerts().alert(text); }

void MainScreenOperatorPanelView::endProgram() { e_.windows().endProgram(); }

}  // namespace qv
