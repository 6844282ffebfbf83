/*
 * Processes pending Qt events, or runs queued callbacks once; whatever a callback schedules waits
 * for the next yield.
 */
#include "platform/Yield.h"

#include <QCoreApplication>

namespace qv {

void EventLoopYielder::yieldNow() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void ScriptedYielder::yieldNow() {
    ++yields_;
    std::deque<std::function<void()>> now;
    now.swap(pending_);
    for (auto& f : now) f();
}

}  // namespace qv
