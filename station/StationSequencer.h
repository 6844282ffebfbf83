#pragma once

#include "store/Cells.h"

#include <QByteArray>
#include <array>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

class Clock;
class Store;
struct MachineTables;
struct StationState;

// The work of other station concerns that the sequencer calls, named as the
// routines are. Each is skipped while not plugged in.
struct SequencerServices {
    // Bottle checks: list (and block) a bottle, may it be dosed from, weigh-in.
    std::function<void(int16_t channel, int16_t bottle, int16_t& found)> k2727;
    std::function<void(int16_t bottle, int16_t& result)> j100ddd;
    std::function<void(int16_t channel)> twbttwbt;
    // Anomaly reporting: banner, and the anomaly log record of a finished request.
    std::function<void(int16_t code, int16_t channel, int16_t bottle)> prererer;
    std::function<void(int16_t requestBase, int16_t blockBase, int16_t row)> DSccbt2;
    // Job table: refresh (archives finished slots) and the line panel.
    std::function<void(int16_t& first, int16_t& last)> PRINT2;
    std::function<void(int16_t slot, int16_t line)> print3;
    // Job table save, after each booked dose.
    std::function<void()> saveJobTable;
    // Job table save of a dose about to be posted on a channel (before its
    // valve can open): its row, or its slot for water (waterSlot > 0); and
    // the note that the channel's dose is booked, before the save after it.
    std::function<void(int16_t channel, int row, int waterSlot, int16_t bottle, float target)> saveDoseStarting;
    std::function<void(int16_t channel)> doseBooked;
    // Store browser: save and clear (true) or restore (false) its delete and
    // clear modes; redraw its tray and slot; switch the delete mode off.
    std::function<void(bool hold)> holdBrowserModes;
    std::function<void()> redrawBrowser;
    std::function<void()> browserDeleteModeOff;
    // Head stop sequence, bottle panel, operator panel, start command.
    std::function<void()> swap99;
    std::function<void()> bbbtt180a;
    std::function<void(int)> Label18_Click;
    std::function<void(int)> Command1_Click;
    // Progress dialog of a channel, modeless.
    std::function<void(int16_t channel)> showDoseDialog;
    // End of run: recipes wait in the queue panel's list; opens the panel
    // when it is closed and makes it blink.
    std::function<void()> queueWaitingAlarm;
};

// The controls of the main screen that the sequencer reads and writes.
class SequencerView {
public:
    enum class Labels { Label1, Label4, Label5, Label9, Label18, Label19 };
    virtual ~SequencerView() = default;
    virtual void setCaption(Labels array, int index, const QString& caption) = 0;
    virtual void setBackColor(Labels array, int index, int colour) = 0;
    virtual void setForeColor(Labels array, int index, int colour) = 0;
    // Command1 (array 1) or Command2 (array 2).
    virtual void setButtonEnabled(int array, int index, bool enabled) = 0;
    // Text of bottle box Text1(index).
    virtual QString boxText(int index) const = 0;
    // Channel 1..4 whose bottle box the operator is editing, 0 = none.
    virtual int16_t editedChannelBox() const = 0;
    // A notice for the operator about station s; empty text clears it.
    virtual void notice(int station, const QString& text) = 0;
};

// The dispensing sequencer of one station (DDCCWC): homes the turntable,
// flushes idle heads, picks lines whose bottle stands on a head, turns the
// cup under it, posts the dosing requests, books their results, doses valve
// water and ends the run. One object per station; its state lives in the
// station's run block and the sequencer cells of StationState.
class StationSequencer {
public:
    static constexpr float kStepSeconds = 0.85f;
    static constexpr float kWaterLeftOver = 1.0f;      // g of water that count as done
    static constexpr float kLineShareLeft = 0.3f;      // % of a line's target that counts as done
    static constexpr float kClosedLine = 99999.0f;     // dispensed mark of a line closed for good
    static constexpr float kCloseBelow = -0.1f;        // g dispensed sum that closes a line
    static constexpr float kLogGrams = 0.024f;         // anomaly log limits, both exceeded
    static constexpr float kLogPercent = 0.3333f;
    static constexpr float kValveWater = 999;          // bottle cell of valve water
    static constexpr int16_t kFixedWaterOff = 9;
    // Longest wait, after a dose ended in an anomaly, for a settled reading to book.
    static constexpr float kBookingSettleSeconds = 12.0f;

    // Message numbers of the sequencer's notices.
    static constexpr int16_t kMsgWaterFlow = 2401;
    static constexpr int16_t kMsgLineClosed = 2402;
    static constexpr int16_t kMsgJobsFull = 2403;

    StationSequencer(int16_t station, StationState& state, MachineTables& tables, Store& store, const Clock& clock,
                     Cells<float, 2>& runStart, SequencerView& view, const SequencerServices& services);

    int16_t station() const { return s_; }

    // One call of the main loop while the station runs.
    void DDCCWC();
    // A dose posted before a stop that is not booked yet.
    bool hasPostedDose() const;
    // The booking of such a dose, and nothing else (the main loop runs it
    // while the station stands stopped).
    void bookPostedDose();

    // The stop command: closes the station's water valve and a flush valve
    // that are open (the close words go out on the machine cycle's next
    // tick); a dose posted on a head runs on and is booked as before.
    void stopValves();
    // Books the water of a valve that a stop closed as what flowed, once the
    // close word went out; false while it has not.
    bool settleStoppedValves();
    // Something of a stop is still to be booked: a posted dose or the water
    // of a closed valve.
    bool stopPending() const { return hasPostedDose() || closing_.pending; }
    // No valve of the station (its heads', its water valve) is open or in
    // its closing margin: the turntable may turn.
    bool valvesIdle() const;

    // The pick order of the run: occupied cup slots within the station.
    std::vector<int> pickOrder() const;

private:
    float& cell(int n);
    float cell(int n) const;
    void setState(float v, bool stamp);
    float now() const;

    bool state2();
    void state3();
    bool state4();
    bool state5();
    void state55();
    void state7();
    void state8();
    void state10();
    bool state11();
    void state13();
    void state14();
    void state16();

    // After the flush of a bottle already weighed in: its weigh-in from the
    // settled balance. True while the balance has not settled yet.
    bool weighInAfterFlush(int c);
    void stampLastUse(int16_t bottle);
    bool problemListed(int16_t bottle, int lastBox) const;
    bool linePending(int row) const;
    // Water still to give to cup slot `slot` (1..32); the station's water
    // switch makes the target the dosed amount first.
    float waterLeft(int slot);
    bool groupHasFromCurrent(int16_t bottle) const;
    // Grams per second of the station's water valve; false (with the notice
    // and a log line) when the calibration gives no usable flow.
    bool waterFlow(float& flow);
    void fillRequest(int ch, float valve, float target, float bottle);
    // Ends a request whose dose never started within its time limit.
    void watchFirstShot(int ch);
    bool requestDone(int ch);
    // A dose ended in an anomaly: its dispensed cell came from a balance that
    // had not settled. Puts what the settled balance shows into the cell, or
    // after a bounded wait the last reading, marked in the row as unsettled.
    // False while it waits.
    bool anomalyWeighed(int ch);
    // Whether channel ch's request row holds a dose still running; logged once a wait.
    bool rowTaken(int ch);
    // Books the parallel request once it is done; false while it runs.
    bool bookParallel();
    void book(int ch, int row);
    void finishMainBooking();
    void writeLabelJobs();
    int32_t settingSteps(int16_t record);
    QByteArray settingText(int16_t file, int16_t record);
    void writeSetting(int16_t file, int16_t record, const QByteArray& text);
    QString message(int16_t number, const QString& fallback);

    int16_t s_;
    int b_;            // run block base
    int slotOffset_;   // 0 or 16
    int channelOffset_;  // 0 or 2
    int waterValve_;   // 9 or 10
    StationState& st_;
    MachineTables& t_;
    Store& store_;
    const Clock& clock_;
    Cells<float, 2>& runStart_;
    SequencerView& view_;
    const SequencerServices& svc_;
    bool flowNoticeShown_ = false;
    std::array<bool, 5> rowWaitLogged_{};
    std::array<bool, 5> settleWaiting_{};
    std::array<float, 5> settleSince_{};
    static constexpr int kReweighPasses = 15;  // ~13 s for the balance to settle after a flush
    int16_t reweighChannel_ = 0;
    int reweighPasses_ = 0;

    // The water valve's last opening, booked in full when it opened.
    struct WaterOpening {
        int slot = 0;        // 1..32, 0 = none
        float grams = 0;     // booked
        float seconds = 0;   // asked on-time
    };
    WaterOpening water_;
    void openWater(int slot, float grams, float seconds);
    // An opening that a stop closed, until its water is booked as flowed.
    struct Closing {
        bool pending = false;
        WaterOpening opening;
        float openedAt = 0;  // start time of the output, 0 = it had not gone out
    };
    Closing closing_;
    bool waterOpeningRuns() const;
};

// The valve output of channel c: 1, 2, 5, 6.
constexpr int channelValve(int c) { return c == 3 ? 5 : c == 4 ? 6 : c; }

}  // namespace qv
