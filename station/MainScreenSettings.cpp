/*
 * Reads settings records for the main screen as text of one fixed length, and numbers from the
 * start of that text; a failed read is logged and becomes blanks.
 */
#include "station/MainScreenSettings.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/SettingsDatabase.h"

#include <exception>

namespace qv {

QByteArray mainScreenSetting(SettingsDatabase& settings, int16_t fileNo, int16_t recNo) {
    try {
        return fitField(settings.readText(fileNo, recNo), SettingsDatabase::kRecordLength);
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "QV09E: settings file" << fileNo << "record" << recNo
                             << "not read, its default applies:" << e.what();
        // As long as a full record, so callers can still cut fields out of it.
        return QByteArray(SettingsDatabase::kRecordLength, ' ');
    }
}

double mainScreenSettingValue(SettingsDatabase& settings, int16_t fileNo, int16_t recNo, int k) {
    return leadingValue(mainScreenSetting(settings, fileNo, recNo), k);
}

}  // namespace qv
