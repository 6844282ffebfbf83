#pragma once

#include "platform/serial/Timebase.h"

#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

namespace qv {

class PlcSimulator;

// Serves a simulator on a pseudo-terminal, so that a program (or a test)
// reaches it through a real serial device. The simulator is used only under
// the server's lock; others reach it through withSimulator.
class PtySimServer {
public:
    explicit PtySimServer(PlcSimulator& sim);
    ~PtySimServer();
    PtySimServer(const PtySimServer&) = delete;
    PtySimServer& operator=(const PtySimServer&) = delete;

    // Creates the pseudo-terminal; false with the reason in `error`.
    bool open(QString* error = nullptr);
    // The device the serial port opens (/dev/pts/N).
    QString devicePath() const { return devicePath_; }

    // Serves on the calling thread until stop() (from another thread or a
    // signal handler through requestStop()).
    void serve();
    // Serves on a thread of its own.
    void start();
    void stop();
    // Async-signal-safe.
    void requestStop();

    template <typename F>
    auto withSimulator(F&& f) {
        std::lock_guard lock(mutex_);
        return f(sim_);
    }

private:
    void closeAll();

    PlcSimulator& sim_;
    SteadyTimebase time_;
    std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int master_ = -1;
    int slave_ = -1;  // kept open so the line never hangs up between users
    int wake_[2] = {-1, -1};
    QString devicePath_;
};

}  // namespace qv
