#include "platform/FileStamp.h"

#include <sys/stat.h>
#include <time.h>

namespace qv {

namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
// File times are taken from the kernel's clock tick (at most 10 ms), then cut
// to what the file system keeps: nanoseconds on most, 10 ms on some, whole
// (or even) seconds on the coarsest. A time whose fraction is a multiple of
// one of these is taken to be that coarse.
constexpr int64_t kTickNs = 10'000'000;
constexpr int64_t kHundredthNs = 10'000'000;

int64_t ns(const struct timespec& t) { return int64_t(t.tv_sec) * kNsPerSecond + t.tv_nsec; }

int64_t clockNs(clockid_t id) {
    struct timespec t;
    clock_gettime(id, &t);
    return ns(t);
}

}  // namespace

FileStamp FileStamp::of(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.device = uint64_t(st.st_dev);
    s.inode = uint64_t(st.st_ino);
    s.size = int64_t(st.st_size);
    s.modifiedNs = ns(st.st_mtim);
    s.changedNs = ns(st.st_ctim);
    return s;
}

FileStamp FileStamp::ofPath(const char* nativePath) {
    struct stat st;
    return ::stat(nativePath, &st) == 0 ? of(st) : FileStamp();
}

FileClock FileClock::system() {
    return FileClock{[] { return clockNs(CLOCK_REALTIME); },
                     [] { return clockNs(CLOCK_REALTIME) - clockNs(CLOCK_MONOTONIC); }};
}

bool stampSettled(const FileStamp& stamp, int64_t seenAtNs) {
    if (!stamp.exists) return false;
    const auto all = [&](int64_t step) { return stamp.modifiedNs % step == 0 && stamp.changedNs % step == 0; };
    const int64_t grain = all(kNsPerSecond) ? 2 * kNsPerSecond : all(kHundredthNs) ? kHundredthNs : 0;
    const int64_t margin = 2 * (kTickNs + grain);
    const int64_t last = stamp.changedNs > stamp.modifiedNs ? stamp.changedNs : stamp.modifiedNs;
    return last < seenAtNs - margin;
}

}  // namespace qv
