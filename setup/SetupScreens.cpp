/*
 * Fills the registry with one factory per setup screen, keyed by form name. Registering builds no
 * screen; a factory makes a new one each time it is called. Most go through the add template,
 * while the teach screens and the test panel have registration functions of their own.
 */
#include "setup/SetupScreens.h"

#include "platform/forms/ScreenRegistry.h"
#include "setup/CoefficientEditors.h"
#include "setup/QV09A4.h"
#include "setup/QV09B.h"
#include "setup/QV09D.h"
#include "setup/QV09C.h"
#include "setup/QV09I.h"
#include "setup/QV09J.h"
#include "setup/TeachScreens.h"

#include "setup/AutomaticBalanceCheck.h"
#include "setup/QV09A5.h"
#include "setup/QV09A7.h"
#include "setup/QV09F.h"

#include <memory>

namespace qv {

namespace {

// The factory holds the window manager by reference, so that must outlive the registry, but it
// holds its own copy of the services struct.
template <class Screen>
void add(ScreenRegistry& registry, const QString& name, WindowManager& windows, const SetupServices& services) {
    registry.add(name, [&windows, services] { return std::make_unique<Screen>(windows, services); });
}

}  // namespace

void registerSetupScreens(ScreenRegistry& registry, WindowManager& windows, const SetupServices& services) {
    add<QV09C>(registry, QStringLiteral("QV09C"), windows, services);
    add<QV09A>(registry, QStringLiteral("QV09A"), windows, services);
    add<QV09A2>(registry, QStringLiteral("QV09A2"), windows, services);
    add<QV09A3>(registry, QStringLiteral("QV09A3"), windows, services);
    add<QV09A4>(registry, QStringLiteral("QV09A4"), windows, services);
    add<QV09B>(registry, QStringLiteral("QV09B"), windows, services);
    add<QV09D>(registry, QStringLiteral("QV09D"), windows, services);
    add<QV09I>(registry, QStringLiteral("QV09I"), windows, services);
    add<QV09J>(registry, QStringLiteral("QV09J"), windows, services);
    registerTeachScreens(registry, windows, services);

    add<QV09F>(registry, QStringLiteral("QV09F"), windows, services);
    // Not done through add because the screen needs its automatic check set after construction;
    // each new screen gets a check of its own.
    registry.add(QStringLiteral("QV09A5"), [&windows, services] {
        auto screen = std::make_unique<QV09A5>(windows, services);
        screen->setAutomaticCheck(std::make_shared<ReferenceWeightCheck>());
        return screen;
    });
    registerTestPanel(registry, windows, services, {});
}

}  // namespace qv
