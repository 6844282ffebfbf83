#pragma once

#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Values.h"
#include "platform/forms/RecordingWindowManager.h"
#include "platform/forms/ScreenRegistry.h"
#include "editing/AccessCodes.h"
#include "editing/SetupScreen.h"
#include "setup/SetupScreens.h"
#include "store/MachineTables.h"
#include "store/Store.h"
#include "tests/platform/OperatorInput.h"
#include "tests/support/TempRoot.h"

#include <sys/resource.h>
#include <csignal>

namespace qv::test {

// The setup screens on a temporary data root, a fake clock and no widgets,
// with codes configured as hashes (few iterations, to keep the tests quick).
class SetupRig : public TempRoot {
protected:
    static inline const QString kSettingsCode = QStringLiteral("1234567890*");
    static inline const QString kBalanceCode = QStringLiteral("98765432101");

    SetupRig() { registerSetupScreens(registry, wm, services); }

    static bool configure(Config& c) {
        c.setValue(QStringLiteral("access/settingsCode"), QString::fromLatin1(AccessCodes::hash(kSettingsCode, 50)));
        c.setValue(QStringLiteral("access/balanceCoefficientCode"), QString::fromLatin1(AccessCodes::hash(kBalanceCode, 50)));
        return true;
    }

    // A screen of the registry, shown.
    template <class Screen>
    Screen& show(const QString& name) {
        return showScreen<Screen>(registry, name);
    }

    void write(int16_t file, int16_t rec, const QByteArray& text) { store.settings.writeText(file, rec, text); }
    // A record as the file holds it (20 characters).
    QByteArray record(int16_t file, int16_t rec) { return store.settings.readText(file, rec); }

    // Focuses box i, replaces its text as a paste over the whole text does,
    // and takes the focus away again (its LostFocus runs).
    static void enter(TextBoxArray& boxes, int i, const QString& text) { typeInto(boxes, i, text); }

    const RecordingAlert& alerts() { return wm.recordedAlerts(); }

    FakeClock clock;
    Config config;
    bool configured_ = configure(config);
    AccessCodes codes{config};
    Store store{root, clock, config};
    MachineTables tables;
    RecordingWindowManager wm;
    ScreenRegistry registry{wm};
    SetupServices services{tables, store, clock, codes, registry};
};

// Files grow no further than `bytes` while it stands, so a write past that
// fails as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = saved_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

}  // namespace qv::test
