// The main screen's controls as the job table, the queue order and the
// store browser reach them.
#include "station/MainScreenJobsView.h"

#include "platform/forms/Control.h"
#include "station/ControlText.h"
#include "station/QV09E.h"

namespace qv {

// Returns the screen's own array by reference, so a write through it reaches the visible control.
// The switch has no default, which lets a compiler warn when an enumerator is added without a case
// here.
ControlArrayBase& MainScreenJobsView::array(Array a) const {
    switch (a) {
    case Array::Command1: return e_.Command1;
    case Array::Label2: return e_.Label2;
    case Array::Label3: return e_.Label3;
    case Array::Label4: return e_.Label4;
    case Array::Label5: return e_.Label5;
    case Array::Label7: return e_.Label7;
    case Array::Label8: return e_.Label8;
    case Array::Label9: return e_.Label9;
    case Array::Label10: return e_.Label10;
    case Array::Label11: return e_.Label11;
    case Array::Label12: return e_.Label12;
    case Array::Label13: return e_.Label13;
    case Array::Label14: return e_.Label14;
    case Array::Label15: return e_.Label15;
    case Array::Label16: return e_.Label16;
    case Array::Label17: return e_.Label17;
    case Array::Label18: return e_.Label18;
    case Array::Label20: return e_.Label20;
    case Array::Text1: return e_.Text1;
    }
    // Reached when the value matches none of the cases above; the function must still return a
    // valid reference.
    return e_.Label2;
}

// The arrays mix labels, buttons and text boxes, so reading and writing text goes through the
// shared helpers instead of a cast here.
QString MainScreenJobsView::caption(Array a, int index) const { return controlText(array(a).find(index)); }

void MainScreenJobsView::setCaption(Array a, int index, const QString& text) {
    setControlText(array(a).find(index), text);
}

void MainScreenJobsView::setForeColor(Array a, int index, Colour colour) {
    // An index the array lacks gives null, and the write is dropped.
    if (Control* c = array(a).find(index)) c->setForeColor(colour);
}

void MainScreenJobsView::setBackColor(Array a, int index, Colour colour) {
    if (Control* c = array(a).find(index)) c->setBackColor(colour);
}

bool MainScreenJobsView::enabled(Array a, int index) const {
    Control* c = array(a).find(index);
    // A missing control reads as disabled.
    return c && c->enabled();
}

void MainScreenJobsView::setEnabled(Array a, int index, bool on) {
    if (Control* c = array(a).find(index)) c->setEnabled(on);
}

}  // namespace qv
