#include "machine/BalancesAndDosing.h"
#include "machine/CycleTimerDriver.h"
#include "machine/MotionPlug.h"
#include "machine/SequencePlug.h"
#include "machine/QV09PLC.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/DataRoot.h"
#include "platform/DisplayCheck.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/Launch.h"
#include "platform/Options.h"
#include "platform/QuitOnSignal.h"
#include "platform/Yield.h"
#include "platform/serial/InProcessSerialPort.h"
#include "platform/serial/QtSerialPort.h"
#include "platform/serial/Timebase.h"
#include "platform/forms/MessageBoxAlert.h"
#include "platform/forms/QtWindowManager.h"
#include "platform/forms/ScreenRegistry.h"
#include "app/Program.h"
#include "app/SimulatedMachine.h"
#include "station/OperatorCommandsIdle.h"
#include "reports/ReportScreens.h"
#include "reports/PP88C.h"
#include "reports/PrintingHooks.h"
#include "reports/ReportServices.h"
#include "sim/GantryModel.h"
#include "sim/DosingModels.h"
#include "sim/MachineProfile.h"
#include "sim/PlcSimulator.h"
#include "sim/UnitModel.h"
#include "editing/AccessCodes.h"
#include "setup/QV09A5.h"
#include "editing/SetupScreen.h"
#include "setup/QV09A7.h"
#include "setup/SetupScreens.h"
#include "station/HiddenController.h"
#include "station/QV09E.h"
#include "store/MachineTables.h"
#include "store/DemoInstall.h"
#include "store/MessageInstall.h"
#include "store/Store.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <memory>
#include <optional>


namespace qv {

int runProgram(int argc, char** argv, const ProgramSetup& setup) {
    // With TZ unset the C library re-reads the zone file at every local-time
    // conversion; naming it once keeps the 10 ms cycles cheap.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    QCoreApplication::setApplicationName(QStringLiteral("qv09"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(setup.version));

    // The command line is read before the GUI starts: --help, --version and
    // bad options answer without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    // --hash-code prints the configuration line of an access code and ends.
    if (const int status = qv::runHashCodeCommand(arguments, stdin, stdout, stderr); status >= 0) return status;
    const qv::ProgramOptions options = qv::parseProgramOptions(
        arguments, QStringLiteral("Operator program of the laboratory dye dispensing machine."), QString::fromLatin1(setup.version));
    switch (options.outcome) {
    case qv::ProgramOptions::Outcome::Help:
    case qv::ProgramOptions::Outcome::Version:
        std::fputs(options.message.toLocal8Bit().constData(), stdout);
        return 0;
    case qv::ProgramOptions::Outcome::Error:
        std::fprintf(stderr, "qv09: %s\n", options.message.toLocal8Bit().constData());
        return 2;
    case qv::ProgramOptions::Outcome::Run: break;
    }
    const bool simulated = options.port.compare(QLatin1String("sim"), Qt::CaseInsensitive) == 0;
    const std::optional<int16_t> comPort = qv::comPortOption(options.port);
    if (!options.port.isEmpty() && !simulated && !comPort) {
        std::fprintf(stderr, "qv09: --port takes COMn or sim\n");
        return 2;
    }
    if (options.configGiven) {
        if (const QString problem = qv::Config::problemWith(options.configFile); !problem.isEmpty()) {
            std::fprintf(stderr, "qv09: %s\n", problem.toLocal8Bit().constData());
            return 2;
        }
    }

    // Without a display Qt aborts with a core dump: say why and end instead.
    if (const QString why = qv::missingDisplay(arguments); !why.isEmpty()) {
        std::fprintf(stderr, "qv09: %s\n", why.toLocal8Bit().constData());
        return 1;
    }
    QApplication app(argc, argv);
    qv::Config config(options.configFile);
    try {
        qv::DataRoot root(qv::chooseDataRoot(options, config));
        qv::installLogFile(root.root() + QStringLiteral("/qv09.log"));
        if (root.created()) qCInfo(lcApp) << "created a new data root at" << root.root();
        qCInfo(lcApp).noquote() << "data root" << root.root() << "configuration" << options.configFile << "link"
                                << (simulated ? QStringLiteral("the built-in simulator")
                                    : options.port.isEmpty() ? QStringLiteral("as the settings say") : options.port);

        const QString messageSources = config.value(QStringLiteral("messages/sourceDir"), QString::fromLocal8Bit(setup.dataDir) + QStringLiteral("/messages")).toString();
        try {
            qv::installMessageFiles(root, config, messageSources);
        } catch (const qv::FileError& e) {
            qCWarning(lcApp) << "message texts not installed:" << e.what();
        }

        qv::SystemClock clock;
        qv::SteadyTimebase timebase;
        qv::EventLoopYielder yielder;
        qv::MachineTables tables;
        try {
            tables.recordText = qv::TextCodec(config.recordCodePage());
        } catch (const qv::FileError& e) {
            qCWarning(lcApp) << "records/codepage:" << e.what() << "- record text is read as windows-1252";
        }
        qv::Store store(root, clock, config);
        // The demo machine, when the configuration names its sources, on a data root that holds no installation.
        const QString demoSources = config.value(QStringLiteral("demo/sourceDir")).toString();
        std::optional<qv::DemoMachine> demo;
        if (!demoSources.isEmpty()) {
            try {
                if (qv::installDemoData(root, store, clock, demoSources)) qCInfo(lcApp) << "demo machine installed from" << demoSources;
                demo = qv::readDemoMachine(demoSources);
            } catch (const qv::FileError& e) {
                qCWarning(lcApp) << "demo machine not installed:" << e.what();
            }
        }

        // Destroyed in reverse: the controller before its port, the port before the simulator.
        std::unique_ptr<qv::PlcSimulator> simulator;
        std::shared_ptr<qv::UnitModel> simulatedUnits;
        std::shared_ptr<qv::TurntableModel> simulatedTurntables;
        qv::SimDosing simulatedDosing;
        // Listens to the units: it goes after everything that may still move them.
        std::unique_ptr<qv::GantryModel> simulatedGantry;
        std::unique_ptr<qv::SerialPort> port;
        if (simulated) {
            simulator = std::make_unique<qv::PlcSimulator>();
            qv::applyConfiguredFaults(*simulator, config);
            simulatedUnits = std::make_shared<qv::UnitModel>(qv::profileOfOptionString("0111111110"));
            simulator->addModel(simulatedUnits);
            simulatedDosing = qv::addDosingModels(*simulator);
            simulatedTurntables =
                qv::addSimulatedTurntables(*simulator, simulatedUnits, simulatedDosing.liquid, demo ? &*demo : nullptr);
            port = std::make_unique<qv::InProcessSerialPort>(*simulator, timebase);
        } else {
            port = std::make_unique<qv::QtSerialPort>(config);
        }
        qv::QV09PLC plc(tables, store.settings, *port, clock, yielder, timebase, [&] { store.loadMachineSettings(tables); });
        if (comPort) plc.setPortOverride(*comPort);
        plc.setSimulatedLink(simulated);
        qv::MessageBoxAlert alert;
        const auto motion = qv::attachMotion(plc, tables, clock, timebase, yielder, alert,
                                             [&](int16_t n) { return store.messages.message(n); });
        const auto dosing = qv::attachBalancesAndDosing(plc, tables, clock);
        const auto sequences = qv::attachSequences(plc, tables, motion->units, clock, alert, store.settings,
                                                   [&](qv::MachineTables& t) { store.loadMachineSettings(t); });
        qv::CycleTimerDriver cycleTimer(plc);
        // A quit asked for while the PLC is silent must not wait out its time-outs.
        plc.link().setQuitRequest(qv::quitRequested);
        qv::PlcController controller(plc, [&] { return cycleTimer.start(); });

        qv::DetachedProcessStarter starter;
        qv::ConfiguredLauncher launcher(config, starter);
        // The window manager outlives the screens it shows.
        qv::QtWindowManager windows;
        // Screens of the other subsystems, opened by name; they go before the window manager.
        const qv::AccessCodes accessCodes(config);
        qv::ScreenRegistry screens(windows);
        qv::registerSetupScreens(screens, windows, {tables, store, clock, accessCodes, screens});
        qv::HistoryHandBack historyHandBack;
        qv::PrintingHooks historyHooks(qv::printerTargetFrom(config, options.printToPdf));
        qv::registerReportScreens(screens, windows, {{tables, store, clock, accessCodes, screens}, historyHandBack, historyHooks});
        qv::registerLabelScreen(screens, windows, {{tables, store, clock, accessCodes, screens},
                                                   qv::printerTargetFrom(config, options.printToPdf), historyHooks.paper, launcher});
        // The startup screen loads the hidden controller and ends the program when it unloads.
        qv::QV09E mainScreen(windows, {tables, store, clock, yielder, launcher, controller});
        mainScreen.useScreens(screens);
        mainScreen.plugins.screenAvailable = [&](const QString& name) { return screens.contains(name); };
        mainScreen.plugins.showScreen = [&](const QString& name) { screens.show(name); };
        // END from a handler that runs inside a yield of a PLC exchange: the
        // link takes no other exchange then, so the idle words go out once
        // that exchange has ended, on the way out of the event loop.
        bool idlePending = false;
        mainScreen.plugins.idleMachine = [&] {
            if (plc.link().inExchange()) {
                idlePending = true;
                return;
            }
            qv::sendMachineIdle(plc.link(), tables, timebase);
        };
        mainScreen.plugins.quitRequested = qv::quitRequested;
        qv::plugScheduledBalanceCheck(mainScreen.plugins, screens);
        qv::registerTestPanel(screens, windows, {tables, store, clock, accessCodes, screens},
                              qv::testPanelStationOf(mainScreen));

        // SIGINT and SIGTERM end the program through END's safe stop, whatever
        // windows or dialogs are open, from the start-up report on. A quit
        // that reaches the event loop inside a yield of a PLC exchange waits
        // for that exchange to end: the idle words must not take its reply.
        QTimer quitRetry;
        quitRetry.setSingleShot(true);
        quitRetry.setInterval(1);
        bool quitServed = false;
        const auto serveQuit = [&] {
            if (quitServed) return;
            if (plc.link().inExchange()) {
                quitRetry.start();
                return;
            }
            quitServed = true;
            qCInfo(lcApp) << "quit requested: the machine is stopped and the program ends";
            mainScreen.endOnQuitRequest();
        };
        QObject::connect(&quitRetry, &QTimer::timeout, serveQuit);
        qv::setQuitHandler(serveQuit);
        struct QuitHandlerScope {
            ~QuitHandlerScope() { qv::setQuitHandler({}); }
        } quitHandlerScope;
        qv::quitOnSignals();

        mainScreen.show();
        // The simulated machine takes the build the settings name.
        if (simulatedUnits) {
            simulatedUnits->setProfile(qv::profileOfOptionString(tables.optionString));
            // Its valves as the settings calibrate them, its gantry and rack as they teach them.
            qv::calibrateSimulatedWaterValves(*simulatedTurntables, tables);
            simulatedGantry = qv::layOutSimulatedGantry(*simulator, simulatedUnits, simulatedDosing.liquid, tables,
                                                        store.ingredients, demo ? demo->bottleGrams : 500.0);
        }
        if (!mainScreen.machineLinked()) qCWarning(lcApp) << "no PLC port opened: the machine is not running";
        else qCInfo(lcApp).noquote() << "machine link on" << plc.linkName();
        if (setup.shown) setup.shown(mainScreen);
        // A quit during the start-up dialogs ended only their loops.
        if (qv::quitRequested()) {
            serveQuit();
            return 0;
        }
        const int status = app.exec();
        if (idlePending) qv::sendMachineIdle(plc.link(), tables, timebase);
        return status;
    } catch (const qv::FileError& e) {
        qCCritical(lcApp) << e.what();
        QMessageBox::critical(nullptr, QStringLiteral("QV09"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}

}  // namespace qv
