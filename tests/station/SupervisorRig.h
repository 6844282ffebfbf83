#pragma once

#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Values.h"
#include "station/AnomalyReporting.h"
#include "station/BottleChecks.h"
#include "station/BottleSupervisor.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"
#include "tests/machine/SimLayout.h"
#include "tests/support/TempRoot.h"

#include <QDateTime>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace qv::test {

// The main screen's controls as plain values, for the supervisor and the
// bottle checks alike (they share the bottle boxes). The readings shown are
// the balance readings of the tables, as the main loop shows them, unless a
// test sets a caption of its own.
class FakeSupervisorView final : public SupervisorView, public BottleChecksView, public AnomalyReportingView {
public:
    FakeSupervisorView(MachineTables& t, StationState& s) : t_(t), s_(s) {}

    QString boxText(int box) const override { return boxes.at(size_t(box)); }
    void setBoxText(int box, const QString& text) override { boxes.at(size_t(box)) = text; }
    void setBoxColour(int box, int colour) override { boxColours.at(size_t(box)) = colour; }
    QString shownReading(int ch) const override {
        if (const auto it = readingCaptions.find(ch); it != readingCaptions.end()) return it->second;
        return QString::fromLatin1(formatPicture(t_.balanceCell(ch, balance::kReading), "####0.00#"));
    }
    QString label19Caption(int index) const override { return label19.count(index) ? label19.at(index) : QString(); }
    void setLabel19(int index, const QString& caption) override { label19[index] = caption; }
    void setLabel19Colour(int index, int colour) override { label19Colours[index] = colour; }
    void setLabel1(int index, const QString& caption) override { label1[index] = caption; }
    void setLabel4(int index, const QString& caption) override { label4[index] = caption; }
    void setLabel4Colour(int index, int colour) override { label4Colours[index] = colour; }
    void showBanner(int colour, const QString& caption) override {
        bannerShown = true;
        bannerColour = colour;
        banner = caption;
    }
    void hideBanner() override { bannerShown = false; }
    void setFormColour(int colour) override { formColour = colour; }
    void setCommand2Enabled(int index, bool enabled) override { command2[index] = enabled; }
    void holdMainLoop(bool held) override { mainLoopHeld = held; }
    void runHeadStop(bool run) override { headStopRunning = run; }
    QString message(int16_t n) override { return QStringLiteral("M%1").arg(n); }
    void tellOperator(const QString& text) override { told.push_back(text); }

    // The bottle checks' side.
    QString bottleBoxText(int box) const override { return boxText(box); }
    void setBottleBoxText(int box, const QString& text) override { setBoxText(box, text); }
    // The operator panel's handler as far as the supervisor relies on it:
    // a head's box records its bottle on the channel.
    void Text1_LostFocus(int box) override {
        lostFocus.push_back(box);
        if (box <= 3) s_.channelBottle[box + 1] = toInt16Or(leadingValue(boxes.at(size_t(box)).toLatin1()), 0);
    }
    QString readingCaption(int channel) const override { return shownReading(channel); }
    void showProblemListNotice(const QString& text) override { notice = text; }
    void showAnomalyBanner(int label, const QString& caption, int32_t, int32_t) override { label1[label] = caption; }

    // The bottle standing on head ch, as its box shows it.
    int16_t onHead(int ch) const { return toInt16Or(leadingValue(boxes.at(size_t(ch - 1)).toLatin1()), 0); }
    bool listed(int bottle) const {
        for (int b = 4; b <= 28; ++b)
            if (toInt16Or(leadingValue(boxes.at(size_t(b)).toLatin1()), 0) == bottle) return true;
        return false;
    }

    std::array<QString, 29> boxes;
    std::array<int, 29> boxColours{};
    std::map<int, QString> readingCaptions;
    std::map<int, QString> label1, label4, label19;
    std::map<int, int> label4Colours, label19Colours;
    std::map<int, bool> command2;
    bool bannerShown = false;
    int bannerColour = -1;
    QString banner;
    int formColour = -1;
    bool mainLoopHeld = false;
    bool headStopRunning = false;
    std::vector<QString> told;
    std::vector<int> lostFocus;
    QString notice;

private:
    MachineTables& t_;
    StationState& s_;
};

// The supervisor with the real bottle checks and anomaly reporting on a
// temporary data root, over the caller's tables and clock, as start-up
// leaves the station: 180 bottles, heads on, the given empty-bottle weight.
struct SupervisorParts {
    SupervisorParts(const DataRoot& root, MachineTables& t, FakeClock& clock, float emptyBottle)
        : store(root, clock, config), tables(t), view(t, state), checks(state, t, store, clock, view),
          anomalies(state, t, store, view), supervisor(state, t, store.settings, clock, view, calls) {
        state.bottleLimits[1] = 180;
        state.supervisorState[10] = emptyBottle;
        state.channelEnableFlags = "1111";
        state.minimumLineAmount = 0.03f;
        state.gantryRehomeLimit = 100;
        calls.Text1_LostFocus = [this](int16_t box) { view.Text1_LostFocus(box); };
        calls.k2727 = [this](int16_t s, int16_t b, int16_t& found) { checks.k2727(s, b, found); };
        calls.k100d100 = [this](int16_t c, int16_t b) { checks.k100d100(c, b); };
        calls.twbttwbt = [this](int16_t c) { checks.twbttwbt(c); };
        calls.prererer = [this](int16_t code, int16_t c, int16_t b) {
            prererers.push_back({code, c, b});
            anomalies.prererer(code, c, b);
        };
    }

    float& sv(int cell) { return state.supervisorState[cell]; }
    // A job line: slot, line, bottle, target, dispensed, kind (1 dye, 2 auxiliary).
    void line(int slot, int n, int16_t bottle, float target, float dispensed = 0, int16_t kind = 1) {
        state.queueSlotPosition[slot] = int16_t(slot);
        const int row = StationState::lineRow(slot, n);
        state.slotLineBottle[row] = bottle;
        state.slotLineTarget[row] = target;
        state.slotLineDispensed[row] = dispensed;
        state.slotLineKind[row] = kind;
    }
    // Runs station s over its slots first..last (within the station).
    void runStation(int s, int first = 1, int last = 16) {
        state.stationRunState[(s - 1) * 20 + 1] = 1;
        view.label19[16 + 2 * (s - 1)] = QString::number(first);
        view.label19[17 + 2 * (s - 1)] = QString::number(last);
    }
    // Bottle b recorded on head ch, as the supervisor leaves it on arrival.
    void onHead(int ch, int16_t b) {
        view.boxes[size_t(ch - 1)] = QString::number(b);
        state.channelBottle[ch] = b;
    }
    QByteArray weighBack(int16_t b) { return store.settings.readText(settings::kWeighBackFile, b).left(7); }

    struct Report {
        int16_t code, ch, bottle;
    };

    Config config;
    Store store;
    MachineTables& tables;
    StationState state;
    FakeSupervisorView view;
    BottleChecks checks;
    AnomalyReporting anomalies;
    SupervisorCalls calls;
    BottleSupervisor supervisor;
    std::vector<Report> prererers;
};

}  // namespace qv::test
