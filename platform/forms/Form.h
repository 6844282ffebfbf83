#pragma once

#include "platform/forms/Colour.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/FormTimer.h"
#include "platform/forms/OperatorAlert.h"
#include "platform/forms/WindowManager.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

enum class WindowState { Normal, Minimized, Maximized };

// A view of a form.
class FormListener {
public:
    virtual ~FormListener() = default;
    // Told once after the first change since the view last took the changes
    // (Form::takeChangedControls, takeFormChanges).
    virtual void formChanged() = 0;
    // The controls are about to be destroyed (unload, reload): drop every
    // reference to them now.
    virtual void controlsDropped() = 0;
};

// A screen: a window class named as its form, owning its control arrays,
// its timers and its handlers as plain state. Subclasses declare the arrays
// and timers as members, create the controls in design() and bind handlers
// in their constructor:
//
//   class QV09X : public Form {
//   public:
//       explicit QV09X(WindowManager& wm) : Form(wm, "QV09X") {
//           onLoad([this] { Form_Load(); });
//           Label1.onClick([this](int i) { Label1_Click(i); });
//           Timer1.onTimer([this] { Timer1_Timer(); });
//       }
//       LabelArray Label1{*this, "Label1"};
//       FormTimer Timer1{*this, "Timer1", 10};
//   protected:
//       void design() override { Label1.create(0, ControlSpec::at(120, 120, 1215, 375).withCaption("0")); }
//   };
//
// Loading creates the controls afresh (design() runs at every load); form
// members that are not controls keep their values across an unload.
// Positions and sizes are in twips; the form's own are those of its window.
// Tab order: the arrays in the order they are declared, each by index; on
// activation without a focused control the first that can take the focus
// gets it (after the activate handler).
class Form {
public:
    using Handler = std::function<void()>;

    // What changed on the form itself (bits of takeFormChanges()).
    enum Change : unsigned {
        Caption = 1,
        BackColour = 2,
        Geometry = 4,
        State = 8,
        Focus = 16,
        Enabling = 32,
        Controls = 64,  // controls were created afresh or removed: rebuild
    };

    Form(WindowManager& windows, QString name);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form();

    const QString& name() const { return name_; }
    WindowManager& windows() const { return windows_; }
    // Message boxes: windows().alerts().
    AlertAnswer alert(const QString& text, AlertButtons buttons = AlertButtons::Ok, const QString& title = QString());
    // Width and height of the screen in twips.
    int32_t screenWidth() const { return windows_.screenSize().width(); }
    int32_t screenHeight() const { return windows_.screenSize().height(); }

    // Lifecycle. load() creates the controls and runs the load handler (once
    // until an unload); show() loads first when needed, then shows (modal:
    // returns when hidden or unloaded; at once in tests); hide() keeps the
    // form loaded; unload() runs the unload handler, hides, and drops the
    // controls and stops the timers.
    void load();
    void show(Modality modality = Modality::Modeless);
    void hide();
    void unload();
    bool isLoaded() const { return loaded_; }
    bool isVisible() const { return visible_; }
    Modality modality() const { return modality_; }
    // Called by the window manager when the form becomes the active window;
    // runs the activate handler, then focuses the first control in tab order
    // when none has the focus.
    void activated();
    // The operator clicked the window's background.
    void clicked();

    void onLoad(Handler h) { load_ = std::move(h); }
    void onActivate(Handler h) { activate_ = std::move(h); }
    void onUnload(Handler h) { unload_ = std::move(h); }
    void onClick(Handler h) { click_ = std::move(h); }
    // The close box: the handler may keep the window (false); without one
    // the window closes.
    void onQueryClose(std::function<bool()> h) { queryClose_ = std::move(h); }
    void closeBoxClicked();

    const QString& caption() const { return caption_; }
    void setCaption(const QString& c);
    Colour backColor() const { return back_; }
    void setBackColor(Colour c);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    WindowState windowState() const { return state_; }
    void setWindowState(WindowState s);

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

    // The control with the input focus, nullptr when none.
    Control* focusedControl() const { return focused_; }
    // Moves the focus (Control::setFocus): the lost-focus handler of the
    // control that had it runs first, then the got-focus handler of to.
    void moveFocus(Control* to);

    // Entry of every event from the operator or a timer: runs f, and an
    // error that escapes it is logged instead of ending the program.
    // Returns false when f threw.
    bool deliver(const std::function<void()>& f) noexcept;

    const std::vector<ControlArrayBase*>& arrays() const { return arrays_; }
    // The visible control on top at (x, y), twips in the form, as the
    // stacking puts them (Control::raise); nullptr over the bare form.
    Control* controlAt(int32_t x, int32_t y) const;
    const std::vector<FormTimer*>& timers() const { return timers_; }

    // For views. One listener at a time; attaching clears the pending
    // changes (the view builds everything afresh).
    void setListener(FormListener* listener);
    FormListener* listener() const { return listener_; }
    std::vector<Control*> takeChangedControls();
    unsigned takeFormChanges();
    // The operator moved or resized the window (twips of its frame); noted
    // without reporting back.
    void takeWindowGeometry(int32_t left, int32_t top, int32_t width, int32_t height);
    void takeWindowState(WindowState s) { state_ = s; }

protected:
    // Creates the controls with their design-time values and sets the form's
    // own; runs at the start of every load.
    virtual void design() {}

private:
    friend class Control;
    friend class ControlArrayBase;
    friend class FormTimer;

    void controlChanged(Control* c);
    void touch(unsigned change);
    void notify();
    void clearControls();

    WindowManager& windows_;
    QString name_;
    std::vector<ControlArrayBase*> arrays_;
    std::vector<FormTimer*> timers_;
    Handler load_, activate_, unload_, click_;
    std::function<bool()> queryClose_;

    bool loaded_ = false;
    bool loading_ = false;
    bool unloading_ = false;
    bool visible_ = false;
    Modality modality_ = Modality::Modeless;

    QString caption_;
    Colour back_;
    bool enabled_ = true;
    WindowState state_ = WindowState::Normal;
    int32_t left_ = 0, top_ = 0, width_ = 4800, height_ = 3600;
    Control* focused_ = nullptr;
    uint32_t topStack_ = 0;  // stackOrder of the control raised last

    FormListener* listener_ = nullptr;
    std::vector<Control*> changed_;
    unsigned formChanges_ = 0;
    bool notified_ = false;
};

}  // namespace qv
