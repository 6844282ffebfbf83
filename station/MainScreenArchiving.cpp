// Archiving of finished slots on the main screen.
#include "station/MainScreenArchiving.h"

#include "platform/Logging.h"
#include "station/ArchiveStartup.h"
#include "station/QV09E.h"
#include "store/Store.h"

namespace qv {

MainScreenArchiving::MainScreenArchiving(QV09E& screen, MachineTables& tables, Store& store, const Clock& clock)
    : e_(screen), store_(store), clock_(clock), save_(store.root),
      archiving_(screen.state, tables, store.root, clock, *this, &save_) {}

void MainScreenArchiving::showWriteBackFailed() {
    // The first line numbers of both halves of the line panel.
    e_.Label1[0].setBackColor(3);
    e_.Label1[18].setBackColor(3);
}

void MainScreenArchiving::checkAtStartup() {
    StartupReport r = archiveStartupCheck(archiving_, save_, clock_, [this](int16_t n) {
        return store_.messages.message(n);
    });
    if (!r.lines.isEmpty()) e_.alert(r.lines.join(QLatin1Char('\n')));
    // A report ended by a quit request has not been read: the next start
    // reports the same table again.
    if (e_.plugins.quitRequested && e_.plugins.quitRequested()) {
        if (r.saved.present) qCWarning(lcStation) << "start-up report closed by a quit request; the saved job table stays";
        return;
    }
    save_.setAside(r.saved);
}

}  // namespace qv
