#include "platform/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qv {

namespace {
int signalPipe[2] = {-1, -1};
// Written by the signal handler: it must stay a lock-free atomic.
std::atomic<bool> quitAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::function<void()> quitHandler;

void onSignal(int) {
    quitAsked.store(true, std::memory_order_relaxed);
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[0], &c, 1);
}
}  // namespace

bool quitRequested() { return quitAsked.load(std::memory_order_relaxed); }

void setQuitHandler(std::function<void()> handler) { quitHandler = std::move(handler); }

void requestQuit() {
    quitAsked.store(true, std::memory_order_relaxed);
    // exit, not quit: quit asks every window to close first, and a window
    // that keeps itself open (the main screen's close box asks before it
    // stops a running machine) would keep the program running.
    QCoreApplication::exit(0);
}

void quitOnSignals() {
    if (signalPipe[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char c;
        [[maybe_unused]] auto n = ::read(signalPipe[1], &c, 1);
        if (!quitHandler) {
            requestQuit();
            return;
        }
        // A copy: the handler may remove itself.
        const std::function<void()> handler = quitHandler;
        handler();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace qv
