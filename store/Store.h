#pragma once

#include "store/AnomalyLog.h"
#include "store/BalanceLogs.h"
#include "store/BottleCalFile.h"
#include "store/BottleFile.h"
#include "store/DailyEventLog.h"
#include "store/HandshakeFile.h"
#include "store/IngredientDatabase.h"
#include "store/LabelLayoutFile.h"
#include "store/MessageFiles.h"
#include "store/MinuteMap.h"
#include "store/PrintJobFiles.h"
#include "store/SettingsDatabase.h"
#include "store/TestPanelFile.h"

namespace qv {

class Clock;
class Config;
class DataRoot;
struct MachineTables;

// Every file accessor of the system with its shared buffer, one of each per
// program (tests make their own on a temporary data root).
class Store {
public:
    Store(const DataRoot& root, const Clock& clock, const Config& config);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const DataRoot& root;
    const Clock& clock;

    SettingsDatabase settings;
    MessageFiles messages;
    IngredientDatabase ingredients;
    BottleFile bottles;
    AnomalyLog anomalies;
    DailyEventLog dailyEvents;
    MinuteMap minuteMap;
    BalanceLogs balanceLogs;
    PrintJobFiles printJobs;
    LabelLayoutFile labelLayout;
    HandshakeFile handshake;
    TestPanelFile testPanel;
    BottleCalFile bottleCal;

    // Runs the settings loader on the real sources.
    void loadMachineSettings(MachineTables& tables);
};

}  // namespace qv
