#pragma once

#include <QString>
#include <functional>

namespace qv {

class Form;

// A form's timer as plain state: an interval in ms (0 = stopped) and an
// enabled flag. It ticks while armed: the form loaded, enabled and the
// interval above 0. The program drives it with a QTimer (QtWindowManager);
// tests call fire(). A tick is never entered again while it runs (a yield
// inside the handler lets the same timer come due).
class FormTimer {
public:
    // interval and enabled are the design values, restored at each load.
    FormTimer(Form& form, QString name, int intervalMs = 0, bool enabled = true);
    FormTimer(const FormTimer&) = delete;
    FormTimer& operator=(const FormTimer&) = delete;

    const QString& name() const { return name_; }
    Form& form() const { return form_; }

    int interval() const { return interval_; }
    void setInterval(int ms);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool armed() const;
    bool running() const { return busy_; }

    void onTimer(std::function<void()> handler) { handler_ = std::move(handler); }
    // One tick: runs the handler when armed and not already running; returns
    // whether it ran. An error in the handler goes to the caller.
    bool fire();
    int ticks() const { return ticks_; }

    // For the driver: told when the interval or the armed state changes.
    void setWatcher(std::function<void()> watcher) { watcher_ = std::move(watcher); }

private:
    friend class Form;
    void resetToDesign();
    void changed() {
        if (watcher_) watcher_();
    }

    Form& form_;
    QString name_;
    int designInterval_;
    bool designEnabled_;
    int interval_;
    bool enabled_;
    bool busy_ = false;
    int ticks_ = 0;
    std::function<void()> handler_;
    std::function<void()> watcher_;
};

}  // namespace qv
