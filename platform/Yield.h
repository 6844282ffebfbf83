#pragma once

#include <deque>
#include <functional>

namespace qv {

// Where the original program hands control to the event loop. In the program
// this processes pending events; in tests it runs what the test scheduled.
class Yielder {
public:
    virtual ~Yielder() = default;
    virtual void yieldNow() = 0;
};

class EventLoopYielder final : public Yielder {
public:
    void yieldNow() override;
};

class ScriptedYielder final : public Yielder {
public:
    void schedule(std::function<void()> f) { pending_.push_back(std::move(f)); }
    // Every yield runs the work scheduled before it, once.
    void yieldNow() override;
    int yields() const { return yields_; }

private:
    std::deque<std::function<void()>> pending_;
    int yields_ = 0;
};

// Keeps a timer tick from being entered again while it runs (a yield inside
// the tick lets the same timer fire).
class TickGuard {
public:
    explicit TickGuard(bool& busy) : busy_(busy), entered_(!busy) {
        if (entered_) busy_ = true;
    }
    ~TickGuard() {
        if (entered_) busy_ = false;
    }
    TickGuard(const TickGuard&) = delete;
    TickGuard& operator=(const TickGuard&) = delete;
    bool entered() const { return entered_; }

private:
    bool& busy_;
    bool entered_;
};

}  // namespace qv
