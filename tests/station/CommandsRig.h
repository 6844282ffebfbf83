/*
 * Sets up the operator commands and the cup slot filling on top of the job rig, so that tests
 * click through real store, queue and job code. The view keeps its cells in memory and passes the
 * arrays it has in common with the job table and the browser to their labels, so a caption written
 * by one side is seen by the other. Calls that lead out of this group are either passed to the
 * rig's real objects or noted as text in calls, where a test can check their order.
 */
#pragma once

#include "platform/Launch.h"
#include "station/CupSlotFilling.h"
#include "station/OperatorCommands.h"
#include "tests/station/JobsRig.h"

#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace qv::test {

// The commands' controls over the same cells the job table and the browser
// write, plus the arrays only the commands use; message boxes recorded.
class FakeCommandsView final : public OperatorCommandsView {
public:
    explicit FakeCommandsView(FakeLabels& shared) : shared_(shared) {}

    QString caption(Array a, int i) const override {
        // Both kinds of cell are read through the same rule: a shared array goes to the common
        // labels, and another one to the view's own map, where a cell never written reads as
        // empty.
        if (auto s = sharedArray(a)) return shared_.caption(*s, i);
        auto it = own.find({a, i});
        return it == own.end() ? QString() : it->second.caption;
    }
    void setCaption(Array a, int i, const QString& t) override {
        if (auto s = sharedArray(a)) return shared_.setCaption(*s, i, t);
        own[{a, i}].caption = t;
    }
    void setBackColor(Array a, int i, Colour c) override {
        if (auto s = sharedArray(a)) return shared_.setBackColor(*s, i, c);
        own[{a, i}].back = c;
    }
    void setForeColor(Array a, int i, Colour c) override {
        // For the view's own arrays the text colour is dropped, so a test cannot check it there.
        if (auto s = sharedArray(a)) return shared_.setForeColor(*s, i, c);
    }
    // Positions are kept in the view's own map even for shared arrays.
    void setLeft(Array a, int i, int32_t left) override { own[{a, i}].left = left; }
    bool enabled(Array a, int i) const override {
        if (auto s = sharedArray(a)) return shared_.enabled(*s, i);
        auto it = own.find({a, i});
        // A control nobody has touched counts as enabled, in line with the default in Cell.
        return it == own.end() || it->second.enabled;
    }
    void setEnabled(Array a, int i, bool on) override {
        if (auto s = sharedArray(a)) return shared_.setEnabled(*s, i, on);
        own[{a, i}].enabled = on;
    }
    void setWindowColour(Colour c) override { window = c; }
    void setMainLoopInterval(int ms) override { mainLoopMs = ms; }
    bool linked() const override { return link; }
    void boxLeft(int i) override { boxesLeft.push_back(i); }
    void tell(const QString& text) override { told.push_back(text); }
    bool confirm(const QString& text) override {
        asked.push_back(text);
        // Without a prepared answer the question is answered yes, so a test of a refusal must
        // queue false first. Answers are used up in order.
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    // Counted instead of carried out, so that the test process goes on.
    void endProgram() override { ++ends; }

    struct Cell {
        QString caption;
        Colour back;
        int32_t left = 0;
        bool enabled = true;
    };
    std::map<std::pair<Array, int>, Cell> own;
    Colour window;
    int mainLoopMs = 10;
    bool link = true;
    std::vector<int> boxesLeft;
    std::vector<QString> told, asked;
    std::deque<bool> answers;
    int ends = 0;

private:
    // The two enums are matched by name. An array missing here is kept in the view's own map, and
    // changes made through the labels would then not show up in it.
    static std::optional<StationLabelView::Array> sharedArray(Array a) {
        using S = StationLabelView::Array;
        switch (a) {
        case Array::Command1: return S::Command1;
        case Array::Label4: return S::Label4;
        case Array::Label5: return S::Label5;
        case Array::Label8: return S::Label8;
        case Array::Label9: return S::Label9;
        case Array::Label12: return S::Label12;
        case Array::Label18: return S::Label18;
        case Array::Text1: return S::Text1;
        default: return std::nullopt;
        }
    }
    FakeLabels& shared_;
};

// The cup slot filling and the operator commands over the real job table,
// queue order and store browser of JobsRig.
class CommandsRig : public JobsRig {
protected:
    // The callbacks capture this and are called only later, so it does not matter that tests
    // change the state after construction.
    CommandsRig() {
        CupSlotCalls& f = filling.calls;
        f.Label11_Click = [this](int x) { browser.Label11_Click(x); };
        f.Label5_Click = [this](int c) { browser.Label5_Click(c); };
        f.gggccc = [this](int16_t s) { jobs.gggccc(s); };
        f.PRINT2 = [this](int16_t& a, int16_t& b) { jobs.PRINT2(a, b); };
        f.fillSlot = [this](int slot, int16_t rec, float t) { queue.fill(int16_t(slot), rec, t); };
        f.Label1_Click = [this](int i) { calls.push_back("Label1_Click " + std::to_string(i)); };
        f.Label18_Click = [this](int i) { calls.push_back("Label18_Click " + std::to_string(i)); };
        f.raiseQueuePanel = [this] { calls.push_back("raise QV40"); };
        OperatorCommandCalls& c = commands.calls;
        c.Label11_Click = [this](int x) { browser.Label11_Click(x); };
        c.ptiopop = [this](int16_t m) { calls.push_back("ptiopop " + std::to_string(m)); };
        c.Label19_Click = [this](int i) { calls.push_back("Label19_Click " + std::to_string(i)); };
        c.prints1 = [this] { browser.prints1(); };
        c.prints1del = [this] { browser.prints1del(); };
        c.raiseQueuePanel = [this] { calls.push_back("raise QV40"); };
        c.idleMachine = [this] { calls.push_back("idle machine"); };
        // One material, RED, in bottle 5, which the recipes of trayOf() ask for.
        database({{"RED", "D", "%", 1.0f, 5}});
        state.supervisorState[4] = 0;  // released
    }

    // Recipes in the shown tray (rack A, tray 1) at store slots 1..n, shown.
    void trayOf(int n, const char* prefix = "R") {
        for (int k = 1; k <= n; ++k) {
            const QByteArray code = QByteArray(prefix) + "-" + QByteArray::number(k);
            // The recipe is given a raw pointer to its code, so the text is kept in codes_ for the
            // life of the rig.
            codes_.push_back(code);
            put(int16_t(k), Recipe{codes_.back().constData(), {{"RED", "1.0"}}});
        }
        // The tray is shown after the last recipe is stored, so that the browser sees all of them.
        browser.Label7_Click(0);
    }
    int16_t slot(int s) const { return state.queueSlotPosition[s]; }
    void queueUp(std::initializer_list<std::pair<int, int16_t>> entries) {
        for (auto [e, rec] : entries) state.queueRecipeNumbers[e] = rec;
    }
    // A running station shows in two places, which are set together: its run state, in cell 1 or
    // 21, and its disabled button, 1 or 4.
    void runStation(int s) { state.stationRunState[(s - 1) * 20 + 1] = 7; labels(StationLabelView::Array::Command1, s == 1 ? 1 : 4).enabled = false; }

    // The order of these members matters: filling takes view, and commands takes launcher,
    // runStart, view and filling, so each must be constructed before its user.
    FakeCommandsView view{labels};
    CupSlotFilling filling{state, recipes, store.messages, clock, view};
    RecordingLauncher launcher;
    Cells<float, 2> runStart;
    OperatorCommands commands{state, tables, store, recipes, clock, launcher, runStart, view, filling};
    std::vector<std::string> calls;

private:
    std::deque<QByteArray> codes_;
};

}  // namespace qv::test
