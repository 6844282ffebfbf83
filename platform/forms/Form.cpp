/*
 * Runs the life of a screen and collects what changes on it, without knowing a widget. load() puts
 * the defaults back, lets design() create the controls and then runs the load handler; unload()
 * runs its handler first and destroys the controls after it. Setters store a value and call
 * touch(), which gathers bits and tells the listener once, until the changes are taken. Handlers
 * may call back into the form, so its flags are set before they run and looked at again
 * afterwards.
 */
#include "platform/forms/Form.h"

#include "platform/forms/FormLog.h"

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcForms, "qv09.forms")

namespace qv {

Form::Form(WindowManager& windows, QString name) : windows_(windows), name_(std::move(name)), caption_(name_) {}

Form::~Form() {
    // The arrays and timers, members of the screen, are gone already.
    arrays_.clear();
    timers_.clear();
    changed_.clear();
    // From here on a view that detaches finds it is no longer the listener and leaves the form
    // alone.
    listener_ = nullptr;
    windows_.forget(*this);
}

AlertAnswer Form::alert(const QString& text, AlertButtons buttons, const QString& title) {
    return windows_.alerts().alert(text, buttons, title);
}

void Form::load() {
    // loading_ also turns away a load() called from within design(), when loaded_ is not set yet.
    if (loaded_ || loading_) return;
    loading_ = true;
    clearControls();
    caption_ = name_;
    back_ = Colour();
    enabled_ = true;
    state_ = WindowState::Normal;
    left_ = 0;
    top_ = 0;
    width_ = 4800;
    height_ = 3600;
    // This reset tells no watcher. They are told at the end, once loaded_ is set, because armed()
    // is false until then.
    for (FormTimer* t : timers_) t->resetToDesign();
    try {
        design();
    } catch (...) {
        clearControls();
        loading_ = false;
        throw;
    }
    // Set before the load handler, so a show() from it does not design the form again. If that
    // handler throws, the form stays loaded.
    loaded_ = true;
    loading_ = false;
    touch(Controls | Caption | BackColour | Geometry | State | Enabling);
    for (FormTimer* t : timers_) t->changed();
    windows_.loaded(*this);
    if (load_) load_();
}

Control* Form::controlAt(int32_t x, int32_t y) const {
    Control* top = nullptr;
    for (ControlArrayBase* a : arrays_)
        a->forEachControl([&](Control& c) {
            // The right and bottom edges lie outside: left 120 and width 100 cover x from 120 to
            // 219.
            if (!c.visible() || x < c.left() || y < c.top() || x >= c.left() + c.width() || y >= c.top() + c.height())
                return;
            // The designed order holds among controls never raised.
            if (!top || c.stackOrder() >= top->stackOrder()) top = &c;
        });
    return top;
}

void Form::show(Modality modality) {
    load();
    if (!loaded_) return;  // the load handler unloaded it again
    // Set before the manager is called: a modal show returns after the form was hidden, and
    // setting it then would undo that.
    visible_ = true;
    modality_ = modality;
    windows_.show(*this, modality);
}

void Form::hide() {
    if (!visible_) return;
    visible_ = false;
    windows_.hide(*this);
}

void Form::closeBoxClicked() {
    if (queryClose_ && !queryClose_()) return;
    unload();
}

void Form::unload() {
    if (!loaded_ || unloading_) return;
    // Keeps an unload() made by the handler from running it twice. A handler that throws cancels
    // the unload, and the controls stay.
    unloading_ = true;
    try {
        if (unload_) unload_();
    } catch (...) {
        unloading_ = false;
        throw;
    }
    visible_ = false;
    loaded_ = false;
    unloading_ = false;
    clearControls();
    for (FormTimer* t : timers_) t->changed();
    windows_.unloaded(*this);
}

void Form::activated() {
    if (!loaded_) return;
    if (activate_) activate_();
    // The activate handler may have moved the focus or have unloaded or disabled the form, hence
    // the test after it.
    if (focused_ || !loaded_ || !enabled_) return;
    // A window that becomes active without a focused control gives the focus
    // to the first one in tab order that can take it.
    for (ControlArrayBase* a : arrays_) {
        Control* first = nullptr;
        a->forEachControl([&](Control& c) {
            if (!first && c.canTakeFocus() && c.visible() && c.enabled()) first = &c;
        });
        if (first) {
            moveFocus(first);
            return;
        }
    }
}

void Form::clicked() {
    if (loaded_ && click_) click_();
}

// The focus, the change list and the view's references go first, since a->clear() destroys the
// controls they point to.
void Form::clearControls() {
    focused_ = nullptr;
    topStack_ = 0;
    changed_.clear();
    if (listener_) listener_->controlsDropped();
    for (ControlArrayBase* a : arrays_) a->clear();
    touch(Controls);
}

void Form::setCaption(const QString& c) {
    if (c == caption_) return;
    caption_ = c;
    touch(Caption);
}

void Form::setBackColor(Colour c) {
    if (c == back_) return;
    back_ = c;
    touch(BackColour);
}

void Form::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    touch(Enabling);
}

void Form::setWindowState(WindowState s) {
    if (s == state_) return;
    state_ = s;
    touch(State);
}

void Form::setGeometry(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    touch(Geometry);
}

void Form::takeWindowGeometry(int32_t left, int32_t top, int32_t width, int32_t height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void Form::moveFocus(Control* to) {
    if (to == focused_) return;
    if (to && (&to->form() != this || !loaded_)) return;
    Control* old = focused_;
    // Changed before the handlers run, so they see the new focus. If the lost-focus handler moves
    // it elsewhere, the got-focus handler of to is skipped.
    focused_ = to;
    touch(Focus);
    if (old) old->array().lostFocus(old->index());
    if (to && focused_ == to) to->array().gotFocus(to->index());
}

bool Form::deliver(const std::function<void()>& f) noexcept {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcForms) << name_ << "event failed:" << e.what();
    } catch (...) {
        qCWarning(lcForms) << name_ << "event failed";
    }
    return false;
}

void Form::setListener(FormListener* listener) {
    listener_ = listener;
    changed_.clear();
    formChanges_ = 0;
    notified_ = false;
    for (ControlArrayBase* a : arrays_) a->forEachControl([](Control& c) { c.changes_ = 0; });
}

std::vector<Control*> Form::takeChangedControls() {
    std::vector<Control*> out;
    out.swap(changed_);
    notified_ = false;
    return out;
}

unsigned Form::takeFormChanges() {
    const unsigned c = formChanges_;
    formChanges_ = 0;
    notified_ = false;
    return c;
}

void Form::controlChanged(Control* c) {
    changed_.push_back(c);
    notify();
}

void Form::touch(unsigned change) {
    if (!listener_) return;
    formChanges_ |= change;
    notify();
}

void Form::notify() {
    if (notified_ || !listener_) return;
    // Set before the call: ten setters in a row give one formChanged(), until a take resets the
    // flag.
    notified_ = true;
    listener_->formChanged();
}

}  // namespace qv
