// The main screen's controls as the operator commands and the cup slot
// filling reach them.
#include "station/MainScreenCommandsView.h"

#include "platform/forms/Control.h"
#include "platform/forms/WindowManager.h"
#include "station/ControlText.h"
#include "station/QV09E.h"

namespace qv {

// Access by array and index takes two steps: array() picks the screen's control array, then find
// looks the index up in it.
QString MainScreenCommandsView::caption(Array a, int index) const { return controlText(array(a).find(index)); }

void MainScreenCommandsView::setCaption(Array a, int index, const QString& text) {
    setControlText(array(a).find(index), text);
}

void MainScreenCommandsView::setBackColor(Array a, int index, Colour colour) {
    // A null from find, for an index without a control, makes the call do nothing; the other
    // setters with this test do the same.
    if (Control* c = array(a).find(index)) c->setBackColor(colour);
}

void MainScreenCommandsView::setForeColor(Array a, int index, Colour colour) {
    if (Control* c = array(a).find(index)) c->setForeColor(colour);
}

void MainScreenCommandsView::setLeft(Array a, int index, int32_t left) {
    if (Control* c = array(a).find(index)) c->setLeft(left);
}

bool MainScreenCommandsView::enabled(Array a, int index) const {
    Control* c = array(a).find(index);
    // A missing control reads as disabled, so a caller cannot take it for one that is ready for
    // use.
    return c && c->enabled();
}

void MainScreenCommandsView::setEnabled(Array a, int index, bool on) {
    if (Control* c = array(a).find(index)) c->setEnabled(on);
}

void MainScreenCommandsView::setWindowColour(Colour colour) { e_.setBackColor(colour); }
void MainScreenCommandsView::setMainLoopInterval(int ms) { e_.Timer1.setInterval(ms); }
bool MainScreenCommandsView::linked() const { return e_.machineLinked(); }
// Runs the screen's own lost-focus handler for the box directly, rather than waiting for the focus
// to move.
void MainScreenCommandsView::boxLeft(int index) { e_.Text1_LostFocus(index); }
void MainScreenCommandsView::tell(const QString& text) { e_.alert(text); }
bool MainScreenCommandsView::confirm(const QString& text) {
    // Only a Yes counts as consent; whatever else ends the alert gives false.
    return e_.alert(text, AlertButtons::YesNo) == AlertAnswer::Yes;
}
void MainScreenCommandsView::endProgram() { e_.windows().endProgram(); }

ControlArrayBase& MainScreenCommandsView::array(Array a) const {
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
    // Reached only by a value that matches no case; the function has to return a reference to some
    // array, and Label1 serves.
    return e_.Label1;
}

}  // namespace qv
