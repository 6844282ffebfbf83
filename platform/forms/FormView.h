#pragma once

#include "platform/forms/Form.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace qv {

// The one Qt view of any form: a top-level window with one widget per
// control, kept in step with the form's state by its change notes (applied
// in one pass when the event loop next runs, and at once after each event
// it routes). Clicks, key strokes, text edits and focus changes go back to
// the form's handlers by array and index. 15 twips per pixel, each array's
// cells mapped so that gaps and grid pitches survive the rounding; a control
// at left -20000 lies far outside the window. The widgets lie one above the
// other as the form's stacking says (Control::raise), so a raised banner
// is seen whole and takes the clicks over it. Each control's widget carries
// "Array(index)" as its accessible name and its caption or text as its
// accessible description.
//
// A view must not outlive its form unless detach() was called first.
class FormView : public QWidget, public FormListener {
public:
    static constexpr int twipsPerPixel = 15;
    static int pixels(int32_t twips);
    static int32_t twips(int pixels) { return int32_t(pixels) * twipsPerPixel; }

    explicit FormView(Form& form, QWidget* parent = nullptr);
    ~FormView() override;

    Form* form() const { return form_; }
    // Stops showing the form: no more reads of its state.
    void detach();
    // Applies the pending changes now.
    void flush();
    // Applies the form's window position and size (after showing, when the
    // window frame is known).
    void applyWindowGeometry();
    // The widget that shows control c (nullptr before the first flush).
    QWidget* widgetOf(const Control& c) const { return widgets_.value(&c); }
    // Called when the window becomes the active window (true) and when it
    // stops being it (false), whatever window or program takes its place.
    void setActivationHandler(std::function<void(bool active)> f) { activation_ = std::move(f); }

    void formChanged() override;
    void controlsDropped() override;

    // For the control widgets: runs an operator event on the form, then
    // shows what it changed.
    void route(const std::function<void()>& event);

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildAll();
    QWidget* create(Control& c);
    void apply(Control& c, unsigned changes);
    void applyForm(unsigned changes);
    void layArrays();
    void restack();
    void noteWindowGeometry();

    Form* form_;
    QHash<const Control*, QWidget*> widgets_;
    QSet<const ControlArrayBase*> arraysToLay_;  // a cell of theirs moved or was made
    bool flushPending_ = false;
    bool restackDue_ = false;  // a control was raised or made since the last restack
    bool applyingGeometry_ = false;
    std::function<void(bool)> activation_;
};

}  // namespace qv
