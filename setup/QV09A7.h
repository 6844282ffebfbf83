#pragma once

#include "setup/ChannelTest.h"
#include "editing/SetupScreen.h"
#include "setup/ValveTimeTest.h"
#include "setup/WeightTest.h"
#include "station/TestPanelStation.h"

#include <cstdint>
#include <memory>

namespace qv {

// Registers QV09A7 by form name. With the station the panel shows its
// dosing dialogs and anomaly viewer and sees the stations' runs; without it
// (empty) it has neither and sees only the request rows. A
// second call replaces the first (a panel already made keeps its station).
void registerTestPanel(ScreenRegistry& registry, WindowManager& windows, const SetupServices& services,
                       std::shared_ptr<TestPanelStation> station);

// The manual test panel: the technician's bench for the four dosing
// channels. A test value and a channel are picked; a valve time test or a
// weight test of 45 repetitions runs on one or all four channels; the four
// head balances show their readings and are zeroed by a click; the stirrer
// and the two alarm outputs are switched; a grid column is saved to
// W4545.DAT (SAVE opens with the tenth click on Label1(24)) and loaded back;
// the anomaly viewer and four coefficient screens open from here.
//
// Departures from the plain form, for the machine's sake:
// - every start (the start button, the start of all four, a header click)
//   and every zero click is refused for a channel whose station runs or has
//   a dose the panel did not post; the other station stays free; a refusal
//   says why on the notice line Notice(4);
// - a running test posts no dose and opens no valve while its station runs
//   or has a dose the panel did not post; it waits, like every other wait of
//   the tests, and says on Notice(c - 1) what it waits for;
// - a cancel withdraws only the panel's own dose; a station's dose on the
//   row is left running;
// - END and the close box stop every test alike; a dose already posted is
//   finished by the controller and its dialog closes itself.
class QV09A7 final : public SetupScreen, private ChannelTestView {
public:
    QV09A7(WindowManager& windows, const SetupServices& services, std::shared_ptr<TestPanelStation> station = {});
    ~QV09A7() override;

    static constexpr int kFormHeight = 11900;
    static constexpr int kTimerMs = 10;
    static constexpr int kValueCount = 36;
    static constexpr int16_t kTimeTest = 4, kWeightTest = 5;
    static constexpr int kSaveButton = 8;
    static constexpr int kUnlockClicks = 10, kUnlockWrap = 20;
    static constexpr int kRefusal = 4;  // Notice(4)

    // The value list Label5(0..35).
    static const char* const kValues[kValueCount];

    // Handlers.
    void Form_Load();
    void pvbvb();
    void Timer1_Timer();
    void Command1_Click(int index);
    void Label1_Click(int index);
    void Label5_Click(int index);
    void Label6_Click(int index);
    void Label7_Click(int index);

    // Panel state.
    float testValue = 0;
    int16_t testMode = kTimeTest;
    int16_t selectedChannel = 1;
    int16_t continuousMode = 0;
    int16_t unlockClicks = 0;
    Cells<ChannelTest, testpanel::kChannels> channelTest;  // cells 1..4

    ButtonArray Command1{*this, QStringLiteral("Command1")};
    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    LabelArray Label5{*this, QStringLiteral("Label5")};
    LabelArray Label6{*this, QStringLiteral("Label6")};
    LabelArray Label7{*this, QStringLiteral("Label7")};
    // (0..3): what channel 1..4's test waits for; (4): why a button was refused.
    LabelArray Notice{*this, QStringLiteral("Notice")};
    FormTimer Timer1{*this, QStringLiteral("Timer1")};

    // Why channel c's station may not be worked now; empty when it may.
    QString stationHold(int c) const override;
    // Whether channel c's row holds the dose the panel's weight test posted.
    bool ownDose(int c) const;

protected:
    void design() override;
    void Form_Unload() override;

private:
    // ChannelTestView.
    void setCell(Cell k, int c, int r, const QString& text) override;
    void setCellFore(Cell k, int c, int r, int colour) override;
    void setHeaderBack(int c, int colour) override;
    QString shownTestValue() const override;
    QString bottleText() const override;
    void showDosingDialog(int16_t c) override;
    void showWaiting(int c, const QString& text) override;

    LabelArray& cells(Cell k);
    QString say(int16_t n, const char* fallback);
    void notify(const QString& why);
    void paintHeaders();
    void startChannel(int c);
    void resetChannels();
    void cancelChannel(int c);
    void zeroBalance(int b);
    void save();
    void step(int c);

    std::shared_ptr<TestPanelStation> station_;
    PanelTexts texts_;
    ValveTimeTest timeTest_;
    WeightTest weightTest_;
};

}  // namespace qv
