#pragma once

#include <functional>

namespace qv {

// Runs one step of a main-screen handler whose failures are skipped: the
// failure is logged, and the handler goes on with its next step.
void mainScreenStep(const char* what, const std::function<void()>& f);

}  // namespace qv
