/*
 * Copies the stored text, and lets an empty text and a std::exception from the lookup end in the
 * same Latin-1 fallback.
 */
#include "station/OperatorCommandsText.h"

#include "platform/Logging.h"
#include "store/MessageFiles.h"

#include <exception>

namespace qv {

QString messageOr(MessageFiles& messages, int16_t n, const char* fallback) {
    try {
        const QString& t = messages.message(n);
        if (!t.isEmpty()) return t;
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "message" << n << "not read:" << e.what();
    }
    return QString::fromLatin1(fallback);
}

}  // namespace qv
