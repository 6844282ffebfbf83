#pragma once

#include "platform/DataRoot.h"
#include "platform/FileStamp.h"

#include <QStringView>
#include <cstdlib>
#include <functional>
#include <optional>

namespace qv {

// A whole-file read kept from one use to the next while the file has not
// changed, for what is redrawn on every tick while other programs may rewrite
// the file at any time. Each use compares one stat of the file with the stamp
// taken before the kept read. A read is kept only when the file's last change
// had settled by then (stampSettled): a later write, rename over or truncation
// then shows in the stamp. A step of the wall clock drops what is kept.
template <class T>
class KeptRead {
public:
    explicit KeptRead(FileClock clock = FileClock::system()) : clock_(std::move(clock)) {}

    // What `read` makes of the file at `systemPath`: the kept value while the
    // file is unchanged, else a new read. A read that throws keeps nothing
    // and passes the error on.
    T& get(const DataRoot& root, QStringView systemPath, const std::function<T()>& read) {
        const int64_t seenAt = clock_.nowNs();
        const int64_t offset = clock_.stepOffsetNs();
        FileStamp now;
        root.map(systemPath, now);
        if (value_ && settled_ && now == stamp_ && std::llabs(offset - offset_) < kClockStepNs) return *value_;
        value_.reset();
        value_.emplace(read());
        ++reads_;
        stamp_ = now;
        offset_ = offset;
        settled_ = stampSettled(now, seenAt);
        return *value_;
    }

    void forget() { value_.reset(); }
    void setClock(FileClock clock) {
        clock_ = std::move(clock);
        forget();
    }
    // Reads made so far (tests).
    int reads() const { return reads_; }

private:
    // Far beyond the jitter of reading two clocks one after the other.
    static constexpr int64_t kClockStepNs = 10'000'000;

    FileClock clock_;
    std::optional<T> value_;
    FileStamp stamp_;
    int64_t offset_ = 0;
    bool settled_ = false;
    int reads_ = 0;
};

}  // namespace qv
