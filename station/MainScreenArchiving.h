#pragma once

#include "station/Archiving.h"
#include "station/JobTableSave.h"

namespace qv {

class Clock;
class QV09E;
class Store;
struct MachineTables;

// Archiving of finished slots on the main screen: the job table's save, the
// archiving the job table's refresh hands finished slots to, the line-panel
// marks archiving writes, and the start-up check of the history files.
class MainScreenArchiving final : public ArchivingView {
public:
    MainScreenArchiving(QV09E& screen, MachineTables& tables, Store& store, const Clock& clock);

    SlotArchiving& archiving() { return archiving_; }
    JobTableSave& jobTableSave() { return save_; }
    // Reports what the last run left unfinished and sets the saved job
    // table aside once the operator has seen the report.
    void checkAtStartup();

    void showWriteBackFailed() override;

private:
    QV09E& e_;
    Store& store_;
    const Clock& clock_;
    JobTableSave save_;
    Archiving archiving_;
};

}  // namespace qv
