/*
 * Answers a waiting request by copying bottle preparation dates into settings records while the
 * request is recent, then removes the request so that it is served once.
 */
#include "store/BottleDateRequest.h"

#include "platform/Values.h"
#include "store/BottleFile.h"
#include "store/PositionHelpers.h"
#include "store/SettingsDatabase.h"
#include "store/StampHours.h"

namespace qv {

void copyBottleDatesOnRequest(SettingsDatabase& db, BottleFile& bottles, BalanceLogs& logs, const Clock& clock,
                              int16_t& countOut) {
    constexpr int16_t kRequestFile = 96, kRefillFile = 87;
    if (db.recordCount(kRequestFile) <= 0) return;

    const QByteArray request = db.readText(kRequestFile, 1);
    // The bottle buffer only carries the request time into the hour calculation here; each read in
    // the loop below replaces it.
    bottles.bottleBuffer.setPreparedAt(request.first(16));
    float hours = 0.0f;
    hoursSinceStamp(clock, logs, bottles.bottleBuffer, 0, -99, hours);
    if (hours < 4.0f) {
        // The bottle file and file 87 hold one record per rack place.
        const int16_t n = boundedCount(configuredBottleCount(db), kRackPlaces);
        countOut = n;
        for (int16_t i = 1; i <= n; ++i) {
            bottles.accessBottleFile(1, i);
            QByteArray refill = db.readText(kRefillFile, i);
            // Only the first 16 characters change; the rest of the record goes back as it was
            // read.
            refill.replace(0, 16, bottles.bottleBuffer.preparedAt().first(16));
            db.writeText(kRefillFile, i, refill);
        }
    }
    int16_t unused = 0;
    db.accessSettingsFile(3, unused, kRequestFile);
}

}  // namespace qv
