// Archiving of finished slots on the main screen: the view archiving writes,
// the start-up check of the history files and the job table's save.
#include "station/QV09E.h"

#include "station/ArchiveStartup.h"
#include "station/Archiving.h"
#include "station/JobTableSave.h"
#include "platform/Logging.h"
#include "store/Store.h"

namespace qv {

struct QV09E::ArchiveWork final : ArchivingView {
    ArchiveWork(QV09E& e, MachineTables& tables, Store& store, const Clock& clock)
        : screen(e), save(store.root), archiving(e.state, tables, store.root, clock, *this, &save) {}

    void showWriteBackFailed() override {
        // The first line numbers of both halves of the line panel.
        screen.Label1[0].setBackColor(3);
        screen.Label1[18].setBackColor(3);
    }

    QV09E& screen;
    JobTableSave save;
    Archiving archiving;
};

QV09E::ArchiveWork& QV09E::archiveWork() {
    if (!archiveWork_) archiveWork_ = std::make_shared<ArchiveWork>(*this, t_, store_, clock_);
    return *archiveWork_;
}

SlotArchiving& QV09E::archiving() { return archiveWork().archiving; }

JobTableSave& QV09E::jobTableSave() { return archiveWork().save; }

void QV09E::checkArchivesAtStartup() {
    ArchiveWork& w = archiveWork();
    StartupReport r = archiveStartupCheck(w.archiving, w.save, clock_, [this](int16_t n) {
        return store_.messages.message(n);
    });
    if (!r.lines.isEmpty()) alert(r.lines.join(QLatin1Char('\n')));
    // A report ended by a quit request has not been read: the next start
    // reports the same table again.
    if (plugins.quitRequested && plugins.quitRequested()) {
        if (r.saved.present) qCWarning(lcStation) << "start-up report closed by a quit request; the saved job table stays";
        return;
    }
    w.save.setAside(r.saved);
}

}  // namespace qv
