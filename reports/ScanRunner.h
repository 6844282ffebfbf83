#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace qv {

class FormTimer;

// A scan over a month's records, worked a slice at a time between the ticks
// of the main loop, so that a month of thousands of records never holds the
// UI thread for long.
class HistoryScan {
public:
    virtual ~HistoryScan() = default;
    // Works the next record; false once there is nothing more to do.
    virtual bool step() = 0;
    // The end of a slice: files kept open across steps are closed here.
    virtual void pause() {}
    // The figure for a progress box, or -1 when the scan shows none.
    virtual int32_t progress() const { return -1; }
};

// Runs one scan at a time on a form timer: each tick works the scan for at
// most kSliceMs, then returns to the event loop. Starting a scan ends the
// one running; unloading the form (which stops its timers) should cancel.
class ScanRunner {
public:
    using Callback = std::function<void(HistoryScan&)>;
    static constexpr int kSliceMs = 5;

    // The timer's handler must call slice(); it is armed only while a scan runs.
    explicit ScanRunner(FormTimer& timer);
    ~ScanRunner();

    // done runs once the scan has ended; afterSlice after every slice that
    // leaves it running.
    void start(std::unique_ptr<HistoryScan> scan, Callback done, Callback afterSlice = {});
    void cancel();
    bool running() const { return scan_ != nullptr; }
    HistoryScan* scan() const { return scan_.get(); }

    // One slice. A scan that throws is ended without its done callback; the
    // error goes to failed (or the log).
    void slice();
    // Works the scan to its end at once (tests, benchmarks).
    void runToEnd();
    // The longest slice so far, in ms (benchmarks).
    double longestSliceMs() const { return longestMs_; }

    std::function<void(const QString&)> failed;

private:
    // Runs steps while more returns true; ends the scan when it is done.
    void work(const std::function<bool()>& more);

    FormTimer& timer_;
    std::unique_ptr<HistoryScan> scan_;
    Callback done_, afterSlice_;
    double longestMs_ = 0;
};

}  // namespace qv
