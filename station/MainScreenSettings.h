#pragma once

#include <QByteArray>
#include <cstdint>

namespace qv {

class SettingsDatabase;

// A settings record as the main screen reads it: blanks when it cannot be
// read, so a value then takes its default and never what another read left
// in the shared buffer.
QByteArray mainScreenSetting(SettingsDatabase& settings, int16_t fileNo, int16_t recNo);
// The number in the first k characters of a settings record (0 when it
// cannot be read).
double mainScreenSettingValue(SettingsDatabase& settings, int16_t fileNo, int16_t recNo, int k);

}  // namespace qv
