#pragma once

#include "editing/SetupScreen.h"

#include <array>
#include <optional>

namespace qv {

// The turntable position table, settings file 55: for each station the
// steps of its 16 cup slots under the first head, the second head, two
// spare columns and the water nozzle (records (s - 1) x 80 + c x 16 + k),
// and each turntable's steps per revolution (records 161, 162). Its readers
// read the file themselves, so Save reloads nothing; it adjusts the
// position defaults instead. Beside the table a live bench: turntable moves
// and homing, the PLC and handshake words, the stations' pause words, the
// head and water valves for a fixed time and the head balances with zeroing.
//
// Departures from the plain form: the bench refuses every move, valve and
// zeroing of a station that has a dose posted, and says so on its notice
// line (the screen is open while the stations dispense); the close box
// cleans up as END does.
class QV09B final : public SetupScreen {
public:
    QV09B(WindowManager& windows, const SetupServices& services);

    static constexpr int kColumns = 10;  // 0..4 station 1, 5..9 station 2
    static constexpr int kSlots = 16;
    static constexpr int kRecords = kColumns * kSlots;
    static constexpr int kGoTo1 = 160, kGoTo2 = 161, kCodeBox = 162;
    static constexpr int16_t kMsgNoSteps = 3593;
    static constexpr int16_t kRevolution1 = 161, kRevolution2 = 162;
    static constexpr int kTimerMs = 10;
    static constexpr float kHeadValveSeconds = 0.5f, kWaterValveSeconds = 10;

    // The settings file 55 record of cup slot k (1..16) of station s (1, 2) in column c (0..4).
    static int16_t cupRecord(int s, int c, int k) { return int16_t((s - 1) * 80 + c * 16 + k); }
    // Cup counts of the two turntables from settings file 44 record 8 as stored.
    static std::array<int16_t, 2> cupCountsOf(const QString& record8);
    // Whether station s (1, 2) has a dose posted on one of its channels.
    static bool stationDosing(const MachineTables& t, int s);

    void Form_Load();
    void pvbvb();
    void pginnt(int c);
    void Command1_Click(int index);
    void Label1_Click(int index);
    void Label2_Click(int index);
    void Label3_Click(int index);
    void Label4_Click(int index);
    void Label7_Click(int index);
    void Timer1_Timer();

    std::array<int16_t, 2> cupCounts{3, 3};
    int16_t selectedColumn = 0;
    int16_t selectedRow = 0;
    int16_t editArmed = 0;
    std::array<int16_t, 2> pauseFlags{};

    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    LabelArray Label7{*this, QStringLiteral("Label7")};
    FormTimer Timer1{*this, QStringLiteral("Timer1")};

    // The bench's notice line: why a request was refused.
    Label& notice() { return Label1[4]; }

protected:
    void design() override;
    void checkEntry(int index, const QString& s) override;
    void Form_Unload() override;

private:
    // Whether the bench may act on station s now; when not, the notice says why.
    bool benchFree(int s);
    // requestUnitMove of turntable t unless its station is dispensing; the request's result.
    int16_t moveTurntable(int t, int32_t target);
    // The whole number of steps in a box for a turntable move; nothing (told)
    // when it fits none.
    std::optional<int32_t> turntableTarget(const QString& text);
    void openOutput(int output, float seconds);
    void waterValve(int output, int label);
    void saveRevolution(int index);
    void save();
    static QString numberText(double v, const char* picture);
};

}  // namespace qv
