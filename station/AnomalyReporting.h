#pragma once

#include "platform/TextCodec.h"

#include <QString>
#include <cstdint>

namespace qv {

class Store;
struct AnomalyRecord;
struct MachineTables;
struct StationState;

// The main screen's controls that the anomaly reporting writes.
class AnomalyReportingView {
public:
    virtual ~AnomalyReportingView() = default;
    // Caption and position (twips) of the anomaly banner Label1(label).
    virtual void showAnomalyBanner(int label, const QString& caption, int32_t left, int32_t top) = 0;
};

// Written into the record's spare text when the dose was booked from a
// balance that had not settled.
inline constexpr char kUnsettledMark[] = "UNST";

// The fields of an anomaly record that a finished dose gives, from the
// request row with base R (in range): bottle, balance, valve, target, shots,
// the deviation in grams and in percent of the target, the reading at the
// start and the balance's reading now (0 for a balance the row does not name
// rightly, logged), and in the spare text kUnsettledMark or blanks. The code,
// the kind, the stamp and the spare float are the caller's.
void fillFromDose(AnomalyRecord& record, MachineTables& tables, int R);

// The four dosing-anomaly banners and the anomaly log record of a dose that
// missed its target.
class AnomalyReporting {
public:
    static constexpr int16_t kFirstCode = 995;  // balance does not settle
    static constexpr int16_t kLastCode = 998;   // too many shots
    static constexpr int16_t kFirstMessage = 311;
    static constexpr int kFirstBannerLabel = 53;
    static constexpr int32_t kBannerLeft = 1680;
    static constexpr int32_t kFirstBannerTop = 9600;
    static constexpr int32_t kBannerPitch = 360;

    AnomalyReporting(StationState& state, MachineTables& tables, Store& store, AnomalyReportingView& view);

    // Shows the banner of code 995..998 with the channel and the bottle (and,
    // for 995, the channel's error value); any other code shows nothing.
    void prererer(int16_t code, int16_t channel, int16_t bottle);
    // Appends to the year's anomaly log the record of the finished dose in the
    // dosing request row with base R ((channel - 1) x 20) and the job row
    // (0 for a water-bottle dose). The station block is not used. A row base
    // or job row outside its table, or a file error, is logged; returns
    // whether the record was appended.
    bool DSccbt2(int16_t R, int16_t stationBlock, int16_t jobRow);

private:
    // Fills the fields of `record` that the anomaly log takes from a dose; the
    // stamp and the reserved fields are left as they are.
    void fillAnomalyRecord(AnomalyRecord& record, int R, int jobRow);

    StationState& state_;
    MachineTables& t_;
    Store& store_;
    AnomalyReportingView& view_;
};

}  // namespace qv
