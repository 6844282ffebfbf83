#pragma once

namespace qv::key {

// Key codes as the screens' key-down handlers receive them (letters and
// digits are their upper-case character codes).
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Enter = 13;
constexpr int Shift = 16;
constexpr int Control = 17;
constexpr int Alt = 18;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int PageUp = 33;
constexpr int PageDown = 34;
constexpr int End = 35;
constexpr int Home = 36;
constexpr int Left = 37;
constexpr int Up = 38;
constexpr int Right = 39;
constexpr int Down = 40;
constexpr int Insert = 45;
constexpr int Delete = 46;
constexpr int F1 = 112;  // F1..F12 = 112..123

// Shift-state bits of a key-down handler.
constexpr int ShiftBit = 1;
constexpr int ControlBit = 2;
constexpr int AltBit = 4;

}  // namespace qv::key
