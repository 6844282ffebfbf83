/*
 * Works one scan at a time off a form timer. start() arms the timer, a tick enters slice(), and
 * work() steps the scan, then leaves it paused for the next tick, drops it after an exception, or
 * passes it to its done callback. cancel() is the common way back to idle.
 */
#include "reports/ScanRunner.h"

#include "platform/Logging.h"
#include "platform/forms/FormTimer.h"

#include <QElapsedTimer>
#include <exception>

namespace qv {

ScanRunner::ScanRunner(FormTimer& timer) : timer_(timer) {}

ScanRunner::~ScanRunner() = default;

void ScanRunner::start(std::unique_ptr<HistoryScan> scan, Callback done, Callback afterSlice) {
    cancel();
    scan_ = std::move(scan);
    done_ = std::move(done);
    afterSlice_ = std::move(afterSlice);
    timer_.setInterval(1);
    timer_.setEnabled(true);
}

void ScanRunner::cancel() {
    if (scan_) scan_->pause();
    scan_.reset();
    done_ = {};
    afterSlice_ = {};
    timer_.setEnabled(false);
}

void ScanRunner::work(const std::function<bool()>& more) {
    if (!scan_) return;
    HistoryScan* scan = scan_.get();
    bool ended = false;
    try {
        while (more()) {
            if (!scan->step()) {
                ended = true;
                break;
            }
        }
        scan->pause();
    } catch (const std::exception& e) {
        const QString text = QString::fromLocal8Bit(e.what());
        qCWarning(lcApp).noquote() << "history scan ended by an error:" << text;
        cancel();
        if (failed) failed(text);
        return;
    }
    if (!ended) {
        if (afterSlice_) afterSlice_(*scan);
        return;
    }
    // The callback may start the next scan: take this one off first.
    std::unique_ptr<HistoryScan> finished = std::move(scan_);
    // cancel() empties done_, so the callback has to be moved out before it. Nothing touches the
    // members after done returns, so a scan started inside it stays.
    Callback done = std::move(done_);
    cancel();
    if (done) done(*finished);
}

void ScanRunner::slice() {
    QElapsedTimer t;
    t.start();
    // The clock is read only between steps, so one long step can overrun kSliceMs.
    work([&] { return t.elapsed() < kSliceMs; });
    longestMs_ = std::max(longestMs_, double(t.nsecsElapsed()) / 1e6);
}

void ScanRunner::runToEnd() {
    while (scan_) work([] { return true; });
}

}  // namespace qv
