#pragma once

#include <QString>
#include <cstdint>

namespace qv {

class MessageFiles;

// Message n of the current language; `fallback` (English) when the message
// file has no text for it or cannot be read (logged).
QString messageOr(MessageFiles& messages, int16_t n, const char* fallback);

}  // namespace qv
