#pragma once

#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Yield.h"
#include "platform/forms/RecordingWindowManager.h"
#include "platform/forms/ScreenRegistry.h"
#include "editing/AccessCodes.h"
#include "setup/QV09G.h"
#include "setup/SetupScreens.h"
#include "store/MachineTables.h"
#include "store/Store.h"
#include "tests/platform/OperatorInput.h"

#include <stdexcept>

namespace qv::test {

// The teach screen's services on a data root, over the machine tables given
// (the test's own, or those a simulator rig's controller works), with the
// coordinates code configured as a hash.
struct TeachServices {
    static inline const QString kCode = QStringLiteral("2468013579");

    TeachServices(const DataRoot& root, MachineTables& tables, const Clock& clock)
        : store(root, clock, config), services{tables, store, clock, codes, registry} {
        registerSetupScreens(registry, wm, services);
    }

    static bool configure(Config& c) {
        c.setValue(QStringLiteral("access/coordinatesCode"), QString::fromLatin1(AccessCodes::hash(kCode, 50)));
        return true;
    }

    // The teach screen, shown, its timer's yields scripted.
    QV09G& show() {
        auto* g = dynamic_cast<QV09G*>(registry.show(QStringLiteral("QV09G")));
        if (!g) throw std::runtime_error("QV09G not shown");
        g->setYielder(yielder);
        return *g;
    }
    void write(int16_t file, int16_t rec, const QByteArray& text) { store.settings.writeText(file, rec, text); }
    QByteArray field(int16_t file, int16_t rec) { return store.settings.readText(file, rec).trimmed(); }
    QByteArray positionField(int p, int f) { return field(66, int16_t((p - 1) * 6 + f)); }
    // Box i of the screen gets `text` as typed over it, and loses the focus.
    static void enter(QV09G& g, int i, const QString& text) { typeInto(g.Text1, i, text); }
    static void unlock(QV09G& g) { enter(g, QV09G::kCodeBox, kCode); }
    const RecordingAlert& alerts() { return wm.recordedAlerts(); }

    Config config;
    bool configured = configure(config);
    AccessCodes codes{config};
    Store store;
    RecordingWindowManager wm;
    ScreenRegistry registry{wm};
    ScriptedYielder yielder;
    SetupServices services;
};

}  // namespace qv::test
