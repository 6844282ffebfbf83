#pragma once

#include <cstdint>
#include <functional>

namespace qv {

// The steps of a machine tick that belong to the unit, sequence, balance and
// dosing controllers. The cycle calls each in its place; a step not plugged
// in is skipped (and the unit poll then counts as good).
struct MachineSteps {
    std::function<bool()> adlc7a;          // unit poll; true when the unit status reply was bad
    std::function<void()> ttccwto;         // second transfer sequence
    std::function<void()> pswapzx;         // bottle swap sequence
    std::function<void(int32_t)> to5555as; // gantry sequence (the argument is not used)
    std::function<void()> PH6921;          // hands coordination
    std::function<void()> adlc7a2;         // reference runs
    std::function<void()> get888;          // balance read
    std::function<void(int16_t)> z9bbb;    // dosing controller of a channel 1..5
};

}  // namespace qv
