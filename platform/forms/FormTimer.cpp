/*
 * Keeps a timer as plain state: the form resets it at each load, a driver learns of changes
 * through the watcher and asks armed(), and ticks come in through fire().
 */
#include "platform/forms/FormTimer.h"

#include "platform/Yield.h"
#include "platform/forms/Form.h"

namespace qv {

FormTimer::FormTimer(Form& form, QString name, int intervalMs, bool enabled)
    : form_(form),
      name_(std::move(name)),
      designInterval_(intervalMs < 0 ? 0 : intervalMs),
      designEnabled_(enabled),
      interval_(designInterval_),
      enabled_(enabled) {
    form_.timers_.push_back(this);
}

void FormTimer::setInterval(int ms) {
    if (ms < 0) ms = 0;
    if (ms == interval_) return;
    interval_ = ms;
    changed();
}

void FormTimer::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    changed();
}

bool FormTimer::armed() const { return form_.isLoaded() && enabled_ && interval_ > 0; }

bool FormTimer::fire() {
    if (!armed()) return false;
    TickGuard guard(busy_);
    // A tick that comes due while the handler still runs ends here, neither counted nor made up
    // for later.
    if (!guard.entered()) return false;
    ++ticks_;
    if (handler_) handler_();
    return true;
}

void FormTimer::resetToDesign() {
    interval_ = designInterval_;
    enabled_ = designEnabled_;
}

}  // namespace qv
