#pragma once

#include <cstdint>
#include <functional>

struct stat;

namespace qv {

// What one stat says of a file: enough to tell that it has changed since.
// The kernel sets the change time to its own clock on every write, rename or
// attribute change, and no program can set it back.
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;  // since the epoch
    int64_t changedNs = 0;

    static FileStamp of(const struct stat& st);
    // A stat of the path now; not existing when it cannot be stat'ed.
    static FileStamp ofPath(const char* nativePath);
    bool operator==(const FileStamp&) const = default;
};

// The wall clock that file times are set from, and its offset from the
// monotonic clock (which moves only when the wall clock is stepped).
struct FileClock {
    std::function<int64_t()> nowNs;
    std::function<int64_t()> stepOffsetNs;
    static FileClock system();
};

// True when a file with this stamp, seen at `seenAtNs` on the file clock, can
// have changed since only if its stamp changed too: its last change lies far
// enough back that any later one gets a later time, whatever steps the file
// system keeps its times in.
bool stampSettled(const FileStamp& stamp, int64_t seenAtNs);

}  // namespace qv
