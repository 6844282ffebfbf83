/*
 * Carries bytes between a pseudo-terminal and the simulator. After a successful open, one loop, on
 * the caller's thread or its own, fetches due reply characters, writes them to the terminal,
 * sleeps, and passes on what came in. The lock is held only around the simulator calls, not while
 * writing or sleeping, so other threads get their turn. A flag ends the loop, and a byte in a pipe
 * cuts its sleep short.
 */
#include "sim/PtySimServer.h"

#include "sim/PlcSimulator.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace qv {

namespace {

// The server goes on whatever one request or one model step does.
template <typename F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("PLC simulator: %s failed: %s", what, e.what());
    }
}

}  // namespace

PtySimServer::PtySimServer(PlcSimulator& sim) : sim_(sim) {}

PtySimServer::~PtySimServer() {
    // The thread uses the descriptors, so it must be joined before they are closed.
    stop();
    closeAll();
}

void PtySimServer::closeAll() {
    for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool PtySimServer::open(QString* error) {
    auto fail = [&](const char* what) {
        // The text is built before closeAll, whose close calls may overwrite errno.
        if (error) *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        closeAll();
        return false;
    };
    char name[PATH_MAX] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return fail("openpty");
    // Raw from the start: no echo, no line editing before a port configures it.
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0) return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0) return fail("tcsetattr");
    // Without this, a write to a full terminal would block serve and keep it from seeing stop_.
    if (::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) return fail("fcntl");
    if (::pipe(wake_) != 0) return fail("pipe");
    ::fcntl(wake_[0], F_SETFL, O_NONBLOCK);
    ::fcntl(wake_[1], F_SETFL, O_NONBLOCK);
    devicePath_ = QString::fromLocal8Bit(name);
    return true;
}

void PtySimServer::requestStop() {
    // Set before the wake byte is written, so the woken loop finds it true.
    stop_ = true;
    if (wake_[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }
}

void PtySimServer::start() {
    stop_ = false;
    thread_ = std::thread([this] { serve(); });
}

void PtySimServer::stop() {
    requestStop();
    if (thread_.joinable()) thread_.join();
}

void PtySimServer::serve() {
    QByteArray pending;  // due characters the terminal has not taken yet
    char buf[4096];
    while (!stop_) {
        const qint64 now = time_.nowNs();
        std::optional<qint64> next;
        {
            std::lock_guard lock(mutex_);
            guarded("reply", [&] {
                pending += sim_.takeDue(now);
                next = sim_.nextDueNs();
            });
        }
        while (!pending.isEmpty()) {
            const ssize_t n = ::write(master_, pending.constData(), size_t(pending.size()));
            // The terminal takes no more for now; the rest stays in pending, ahead of later
            // characters.
            if (n <= 0) break;
            pending.remove(0, n);
        }

        // Sleep until the next character is due, something comes in, or 50 ms.
        qint64 waitNs = 50'000'000;
        // A character already due gives 0, one due in 2 ms gives 2 ms, and one due in 80 ms is
        // capped at 50 ms.
        if (next) waitNs = std::clamp<qint64>(*next - time_.nowNs(), 0, waitNs);
        // ppoll watches only for input, so a blocked write is retried after at most 1 ms.
        if (!pending.isEmpty()) waitNs = std::min<qint64>(waitNs, 1'000'000);
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const timespec ts{time_t(waitNs / 1'000'000'000), long(waitNs % 1'000'000'000)};
        const int r = ::ppoll(fds, 2, &ts, nullptr);
        if (r < 0) {
            // A signal may have called requestStop, so the loop goes back to test stop_.
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents & POLLIN) {
            // Drains the pipe, or ppoll would keep returning at once; the read end is
            // non-blocking, so the loop ends when it is empty.
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                guarded("request", [&] { sim_.receive(QByteArrayView(buf, n), time_.nowNs()); });
            }
        }
    }
}

}  // namespace qv
