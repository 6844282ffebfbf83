// The job table, the queue order and the recipe-store browser on the main
// screen: their view of the controls and the handlers passed on to them.
#include "platform/forms/Control.h"
#include "station/JobTable.h"
#include "station/QV09E_JobsView.h"
#include "station/QueueOrder.h"
#include "station/StoreBrowser.h"
#include "store/MachineTables.h"
#include "store/Store.h"

namespace qv {

// Picks the control array for a name. The arrays hold labels, buttons and text boxes, so the
// common base is returned and callers find out the kind of control themselves. A name without a
// case ends at Label2, so an added enumerator needs its own line here.
ControlArrayBase& QV09E::JobsView::array(Array a) const {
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
    return e_.Label2;
}

// Gives the visible text of a control whatever its kind: the caption of a label or button, the
// contents of a text box. An index with no control gives an empty string, which a caller cannot
// tell from a control that is blank.
QString QV09E::JobsView::caption(Array a, int index) const {
    Control* c = array(a).find(index);
    if (!c) return QString();
    if (auto* l = dynamic_cast<Label*>(c)) return l->caption();
    if (auto* b = dynamic_cast<CommandButton*>(c)) return b->caption();
    if (auto* t = dynamic_cast<TextBox*>(c)) return t->text();
    return QString();
}

void QV09E::JobsView::setCaption(Array a, int index, const QString& text) {
    Control* c = array(a).find(index);
    // find can return null here; each cast then gives null as well, no branch is taken and the
    // text is dropped.
    if (auto* l = dynamic_cast<Label*>(c))
        l->setCaption(text);
    else if (auto* b = dynamic_cast<CommandButton*>(c))
        b->setCaption(text);
    else if (auto* t = dynamic_cast<TextBox*>(c))
        t->setText(text);
}

void QV09E::JobsView::setForeColor(Array a, int index, Colour colour) {
    if (Control* c = array(a).find(index)) c->setForeColor(colour);
}

void QV09E::JobsView::setBackColor(Array a, int index, Colour colour) {
    // Silently skips an index that was not created, so callers can run over a range with gaps.
    if (Control* c = array(a).find(index)) c->setBackColor(colour);
}

bool QV09E::JobsView::enabled(Array a, int index) const {
    Control* c = array(a).find(index);
    // The null test must come first, since it guards the call; a missing control reads as
    // disabled.
    return c && c->enabled();
}

void QV09E::JobsView::setEnabled(Array a, int index, bool on) {
    if (Control* c = array(a).find(index)) c->setEnabled(on);
}

// Builds the parts in the order they depend on each other: the view, the queue order that uses it,
// the job table that uses both, and last the browser that uses all three. Moving one up would
// dereference an empty pointer.
void QV09E::createJobs() {
    jobsView_ = std::make_unique<JobsView>(*this);
    queue_ = std::make_unique<QueueOrder>(state, *jobsView_);
    jobs_ = std::make_unique<JobTable>(state, t_, recipes, store_.ingredients, store_.messages, clock_, *jobsView_, *queue_);
    browser_ = std::make_unique<StoreBrowser>(state, recipes, store_.dailyEvents, store_.messages, clock_, *jobsView_,
                                              *jobs_, *queue_);
    // The browser reaches other handlers through the screen, and the lambda finds the target at
    // the time of the click, so the operator panel need not exist yet when this runs.
    browser_->calls.Label18_Click = [this](int i) { Label18_Click(i); };
    browser_->calls.Label1_Click = [this](int i) { Label1_Click(i); };
    browser_->calls.TX3507E = [this] { showRecipeStatus(); };

    Label5.onClick([this](int i) { Label5_Click(i); });
    Label11.onClick([this](int i) { Label11_Click(i); });
    // The row number and the text beside it act as one target. A click on Label12(4), in the row
    // captioned 5, runs Label11_Click(4), because both arrays use the same row index.
    Label12.onClick([this](int i) { Label11_Click(i); });
    Label13.onClick([this](int i) { Label13_Click(i); });
    // The three right-hand columns of a list row share one handler, which receives the row but not
    // the column that was clicked.
    Label14.onClick([this](int i) { Label13_Click(i); });
    Label15.onClick([this](int i) { Label13_Click(i); });
    Label20.onClick([this](int i) { Label20_Click(i); });
}

// Needs jobs_, so it can be called only once createJobs has run.
void QV09E::setSlotArchiving(SlotArchiving& archiving) { jobs_->setArchiving(archiving); }

void QV09E::gggccc(int16_t slot, int16_t unused) { jobs_->gggccc(slot, unused); }
// first and last are the caller's variables, not copies; what the job table writes to them is
// visible after the return.
void QV09E::PRINT2(int16_t& first, int16_t& last) { jobs_->PRINT2(first, last); }
void QV09E::print3(int16_t slot, int16_t unused) { jobs_->print3(slot, unused); }
void QV09E::PRINT55(int16_t mode) { jobs_->PRINT55(mode); }
// Handled by the queue order, the same object the job table and the browser were given, so all
// three work on one queue.
void QV09E::pp32timer() { queue_->pp32timer(); }
void QV09E::prints1() { browser_->prints1(); }
void QV09E::PRINTM(int16_t mode, int16_t unused) { browser_->PRINTM(mode, unused); }
void QV09E::prints1del() { browser_->prints1del(); }

void QV09E::Label3_Click(int index) { browser_->Label3_Click(index); }
void QV09E::Label4_Click(int index) { browser_->Label4_Click(index); }
void QV09E::Label5_Click(int index) { browser_->Label5_Click(index); }
void QV09E::Label7_Click(int index) { browser_->Label7_Click(index); }
void QV09E::Label11_Click(int index) { browser_->Label11_Click(index); }
void QV09E::Label13_Click(int index) { browser_->Label13_Click(index); }
// Label20 belongs to the cup slots, with indices 0 to 15 for station 1 and 16 to 31 for station 2.
// The index is passed on whole, so slot 3 of station 2 arrives as 18.
void QV09E::Label20_Click(int index) { queue_->Label20_Click(index); }

}  // namespace qv
