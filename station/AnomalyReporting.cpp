/*
 * Tells the operator about a dosing anomaly in a banner and writes the anomaly record of a
 * finished dose to the log. The two paths are separate: prererer builds a caption from a code,
 * while DSccbt2 checks the row, fills the store's shared record buffer and then has the log write
 * it. Errors while reading the message or writing the log become warnings and do not reach the
 * caller as exceptions.
 */
#include "station/AnomalyReporting.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/Store.h"

#include <QLocale>
#include <cmath>
#include <exception>

namespace qv {

namespace {

QString pic(double v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }
QString pic(float v, const char* pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }

// A request cell as text, its first character: how the log keeps the balance
// and the valve.
QByteArray firstCharacter(float v) {
    // Without this test the text would be "inf" or "nan" and the log would get a letter.
    if (!std::isfinite(v)) return " ";
    // Only one character is kept: 3 gives "3", but 12 gives "1".
    return QByteArray::number(double(v), 'g', QLocale::FloatingPointShortest).first(1);
}

}  // namespace

AnomalyReporting::AnomalyReporting(StationState& state, MachineTables& tables, Store& store,
                                   AnomalyReportingView& view)
    : state_(state), t_(tables), store_(store), view_(view) {}

void AnomalyReporting::prererer(int16_t code, int16_t channel, int16_t bottle) {
    if (code < kFirstCode || code > kLastCode) return;
    // k runs from 0 to 3 and picks message, label and height together. Code 997 gives k = 2:
    // message 313, label 55 and top 9600 + 2 * 360 = 10320.
    const int k = code - kFirstCode;
    const QString tail = QStringLiteral("   (") + pic(double(channel), "0") + QStringLiteral(")   ") +
                         pic(double(bottle), "000");
    QString text;
    try {
        text = store_.messages.message(int16_t(kFirstMessage + k));
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "anomaly banner: message" << kFirstMessage + k << "not read:" << e.what();
    }
    // The banner must still say what happened.
    if (text.isEmpty()) text = QString::number(code);
    QString caption = text + tail;
    if (code == kFirstCode) {
        float error = 0;
        if (t_.channelErrorValue.valid(channel))
            error = t_.channelErrorValue[channel];
        else
            qCWarning(lcStation) << "anomaly banner: channel" << channel << "has no error value";
        caption += QStringLiteral("     <<  ") + pic(error, "#0.00") + QStringLiteral("  >>");
    }
    view_.showAnomalyBanner(kFirstBannerLabel + k, caption, kBannerLeft, kFirstBannerTop + k * kBannerPitch);
}

void fillFromDose(AnomalyRecord& a, MachineTables& t, int R) {
    // Reads the row without a range check of its own, so the caller must have checked R.
    const auto cell = [&](int n) { return t.dosingRequests[R + n]; };
    a.bottle = toInt16Or(cell(dose::kBottle), 0);
    a.balance = firstCharacter(cell(dose::kBalance));
    a.valve = firstCharacter(cell(dose::kValve));
    a.target = cell(dose::kTarget);
    a.shots = toInt16Or(cell(dose::kShots), 0);
    // Positive when too little was dispensed: a target of 50 g with 48 g dispensed gives 2 g and 4
    // percent.
    a.deviationGrams = cell(dose::kTarget) - cell(dose::kDispensed);
    // A target of 0 has no percentage; the grams still tell the miss.
    a.deviationPercent = a.target != 0 ? a.deviationGrams / a.target * 100.0f : 0.0f;
    // A cell that is not finite, or a tiny target that makes the division overflow, would
    // otherwise put inf or nan into the record.
    if (!std::isfinite(a.deviationPercent)) a.deviationPercent = 0;
    a.startReading = cell(dose::kStartReading);
    a.spareText = cell(dose::kUnsettled) == 1 ? QByteArray(kUnsettledMark) : QByteArray(4, ' ');
    const int32_t ch = toInt32Or(cell(dose::kBalance), 0);
    // Balances count from 1, so balance 3 starts two row lengths into the table.
    const int reading = (ch - 1) * balance::kRowLength + balance::kReading;
    if (ch >= 1 && t.balanceBlocks.valid(reading)) {
        a.balanceReading = t.balanceBlocks[reading];
    } else {
        a.balanceReading = 0;
        qCWarning(lcStation) << "anomaly record: request row" << R << "names balance" << ch
                             << ", which has no reading; 0 written";
    }
}

void AnomalyReporting::fillAnomalyRecord(AnomalyRecord& a, int R, int row) {
    // Row 0, a water-bottle dose, fails this test, so the record gets a blank ingredient code and
    // kind "A", and the job table is not indexed.
    const bool line = row >= 1 && row <= StationState::kRows;
    a.ingredientCode = QByteArray(12, ' ');
    if (line) a.ingredientCode = fitField(t_.recordText.encode(state_.slotLineCode[row]), 12);
    a.kind = line && state_.slotLineKind[row] == 1 ? "D" : "A";
    fillFromDose(a, t_, R);
}

bool AnomalyReporting::DSccbt2(int16_t R, int16_t stationBlock, int16_t row) {
    Q_UNUSED(stationBlock);
    // The base and the base one row further on are both checked because fillFromDose reads cells
    // at offsets from R.
    if (!t_.dosingRequests.valid(R) || !t_.dosingRequests.valid(R + dose::kRowLength)) {
        qCWarning(lcStation) << "anomaly record: request row base" << R << "is outside the request table; not written";
        return false;
    }
    if (row != 0 && (row < 1 || row > StationState::kRows))
        qCWarning(lcStation) << "anomaly record: job row" << row
                             << "is outside the job table; written without ingredient";
    AnomalyLog& log = store_.anomalies;
    // The log writes from this buffer, so it must be filled before accessAnomalyLog is called.
    // Fields that are not set here keep what the buffer held before.
    fillAnomalyRecord(log.anomalyBuffer, R, row);
    try {
        int32_t rec = 0;
        log.accessAnomalyLog(2, rec);
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "anomaly record of bottle" << log.anomalyBuffer.bottle
                             << "not written to the anomaly log:" << e.what();
        return false;
    }
}

}  // namespace qv
