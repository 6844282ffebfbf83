#pragma once

#include "machine/QV09PLC.h"
#include "platform/Config.h"
#include "platform/Launch.h"
#include "platform/Values.h"
#include "platform/forms/RecordingWindowManager.h"
#include "station/HiddenController.h"
#include "station/QV09E.h"
#include "store/MachineTables.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"
#include "tests/machine/SimRig.h"
#include "tests/support/TempRoot.h"

#include <QDateTime>
#include <memory>
#include <vector>

namespace qv::test {

// A controller that opens nothing: linked or not as the test says.
class FakeController final : public HiddenController {
public:
    void load() override { ++loads; }
    bool linked() const override { return link; }
    int16_t portInUse() const override { return link ? int16_t(1) : int16_t(0); }
    bool link = true;
    int loads = 0;
};

// Another screen, to take the activation from the main screen and give it back.
class OtherScreen final : public Form {
public:
    explicit OtherScreen(WindowManager& wm) : Form(wm, QStringLiteral("QV09A5")) {}
};

// The main screen on a fresh data root, the fake clock and no widgets. The
// machine controller is a fake by default; useController() puts the real
// one against the in-process simulator.
class MainScreenRig : public TempRoot {
protected:
    MainScreenRig() { rig.clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0))); }

    void general(int16_t record, const char* text) { store.settings.writeText(settings::kGeneralFile, record, text); }
    void setting(int16_t file, int16_t record, const char* text) { store.settings.writeText(file, record, text); }
    // Message n of language lang.
    void message(int16_t lang, int16_t n, const QString& text) {
        store.messages.messageBuffer = MessageLine();
        store.messages.messageBuffer.text = fitField(text.toLatin1(), MessageLine::kTextWidth);
        store.messages.accessMessageFile(2, n, lang);
        store.messages.messageLanguage = 0;
    }
    // The stored language of record 1000 of language 1, any value.
    void storedLanguage(int16_t v) {
        int16_t rec = MessageFiles::kLanguageRecord, lang = 1;
        store.messages.accessMessageFile(1, rec, lang);
        store.messages.messageBuffer.storedLanguage = v;
        store.messages.accessMessageFile(2, rec, lang);
        store.messages.messageLanguage = 0;
    }
    int16_t storedLanguageNow() {
        int16_t rec = MessageFiles::kLanguageRecord, lang = 1;
        store.messages.accessMessageFile(1, rec, lang);
        return store.messages.messageBuffer.storedLanguage;
    }

    void useController() { controller = &plcController; }
    // Creates the screen and shows it: load, then the first activation.
    QV09E& start() {
        screen = std::make_unique<QV09E>(wm, MainScreenServices{tables, store, rig.clock, rig.yielder, launcher, *controller});
        plug(*screen);
        screen->show();
        return *screen;
    }
    // The bottle supervisor released and due to work in state 2: every head
    // enabled with its zero accepted and a stable balance, the hands at rest.
    void supervisorWorking(QV09E& e) {
        e.state.channelEnableFlags = "1111";
        for (int ch = 1; ch <= 4; ++ch) {
            e.state.zeroCheck[ch + 4] = 1;
            tables.balanceCell(ch, balance::kStatus) = balance::kStable;
        }
        tables.unitCell(unit::kZ, unit::kPlcState) = 2;
        e.state.supervisorState[4] = 0;
        e.state.supervisorState[1] = 2;
        e.state.supervisorState[2] = rig.clock.secondsSinceMidnight() - 5;
    }
    // Records what the main screen hands on to its plug-ins.
    void plug(QV09E& e) {
        e.plugins.DDCCWC = [this](int16_t s) { calls.push_back("DDCCWC " + std::to_string(s)); };
        e.plugins.showBalanceCheck = [this] {
            calls.push_back("show QV09A5");
            other.show();
        };
    }
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    // A main loop tick at the clock's time.
    void tick() {
        ASSERT_TRUE(screen->Timer1.fire());
    }
    void at(QTime time, int dayOffset = 0) { rig.clock.set(QDateTime(QDate(2026, 3, 14).addDays(dayOffset), time)); }
    static float secondsOf(QTime t) { return float(t.msecsSinceStartOfDay()) / 1000.0f; }

    SimRig rig;
    Config config;
    Store store{root, rig.clock, config};
    MachineTables tables;
    QV09PLC plc{tables, store.settings, rig.port, rig.clock, rig.yielder, rig.time, [this] { store.loadMachineSettings(tables); }};
    PlcController plcController{plc};
    FakeController fake;
    HiddenController* controller = &fake;
    RecordingLauncher launcher;
    RecordingWindowManager wm;
    OtherScreen other{wm};
    std::vector<std::string> calls;
    std::unique_ptr<QV09E> screen;
};

}  // namespace qv::test
