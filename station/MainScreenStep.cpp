/*
 * Runs a named step and logs a std::exception it throws; anything else thrown still reaches the
 * caller.
 */
#include "station/MainScreenStep.h"

#include "platform/Logging.h"

#include <exception>

namespace qv {

void mainScreenStep(const char* what, const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "QV09E:" << what << "failed:" << e.what();
    }
}

}  // namespace qv
