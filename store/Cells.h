#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qv {

// A cell outside a table: a programming or data fault, caught at the tick or
// handler like any other bad value.
class CellRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A shared table of cells 0..Last, addressed by the cell numbers the system
// uses. Every access is checked.
template <typename T, int Last>
class Cells {
public:
    static constexpr int kLast = Last;
    static constexpr int kSize = Last + 1;

    T& operator[](int i) { return cells_[check(i)]; }
    const T& operator[](int i) const { return cells_[check(i)]; }
    T& at(int i) { return cells_[check(i)]; }
    const T& at(int i) const { return cells_[check(i)]; }

    static bool valid(int i) { return i >= 0 && i <= Last; }
    void fill(T v) { cells_.fill(v); }
    auto begin() { return cells_.begin(); }
    auto end() { return cells_.end(); }
    auto begin() const { return cells_.begin(); }
    auto end() const { return cells_.end(); }
    bool operator==(const Cells&) const = default;

private:
    static size_t check(int i) {
        if (i < 0 || i > Last)
            throw CellRangeError("cell " + std::to_string(i) + " outside 0.." + std::to_string(Last));
        return size_t(i);
    }
    std::array<T, kSize> cells_{};
};

// Base of row `row` (from 1) of a table with rows of `length` cells.
constexpr int rowBase(int row, int length) { return (row - 1) * length; }

}  // namespace qv
