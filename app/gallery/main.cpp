// Writes screenshots of the program's screens as PNG files, for review
// without the machine: qv09-gallery --out DIR.
#include "app/DemoRun.h"
#include "machine/CycleTimerDriver.h"
#include "machine/QV09PLC.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/DataRoot.h"
#include "platform/Launch.h"
#include "platform/Values.h"
#include "platform/Yield.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormView.h"
#include "platform/forms/QtWindowManager.h"
#include "platform/forms/ScreenRegistry.h"
#include "platform/forms/Screenshot.h"
#include "platform/serial/InProcessSerialPort.h"
#include "platform/serial/Timebase.h"
#include "sim/PlcSimulator.h"
// History browser gallery block: its includes.
#include "reports/PP88C.h"
#include "reports/ReportScreens.h"
#include "reports/ReportServices.h"
#include "reports/namenn.h"
#include "reports/pp88.h"
#include "store/IngredientDatabase.h"
#include "store/MonthHistory.h"
#include "store/SettingsRecordMap.h"
#include <QDateTime>
#include <QFile>
#include "editing/AccessCodes.h"
#include "setup/QV09A4.h"
#include "setup/QV09B.h"
#include "setup/QV09G.h"
#include "editing/SetupScreen.h"
#include "setup/SetupScreens.h"
#include "station/HiddenController.h"
#include "station/DosingDialog.h"
#include "station/QV09E.h"
#include "station/QV09H.h"
#include "station/QV40.h"
#include "station/TX3507E.h"
#include "store/IngredientRecord.h"
#include "store/RecipeStore.h"
#include "store/RecordFile.h"
#include "store/MachineTables.h"
#include "store/MessageInstall.h"
#include "store/Store.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <cstdio>
#include <exception>

namespace {

// A small form that shows what the form runtime draws: the 16 palette
// colours, RGB shades, a hidden label, text boxes, buttons, a picture box.
class GalleryDemo final : public qv::Form {
public:
    // The handlers are registered before the controls exist: Label1[18] and Picture1[0] are
    // created in design(), so both handlers count on design() having run before the form is
    // activated or painted.
    explicit GalleryDemo(qv::WindowManager& wm) : Form(wm, QStringLiteral("GalleryDemo")) {
        onActivate([this] {
            ++activations;
            Label1[18].setCaption(QStringLiteral("activations: %1").arg(activations));
        });
        Picture1.onPaint([this](int, QPainter& p) {
            // The sizes are fractions of the scale width, so the drawing follows the box. With w
            // at 6000 the bar ends near 3060, which is 0.6 of the way to the marker near 5100. The
            // marker is about 75 wide; the added 15 keeps it from shrinking to nothing in a narrow
            // box.
            const int w = Picture1[0].scaleWidth(), h = Picture1[0].scaleHeight();
            p.fillRect(QRect(0, 90, int(0.6 * 0.85 * w), 120), qv::Colour(14).toQColor());
            p.fillRect(QRect(int(0.85 * w), 0, int(0.01 * w) + 15, h), qv::Colour(11).toQColor());
        });
    }

    qv::LabelArray Label1{*this, QStringLiteral("Label1")};
    qv::LabelArray Label2{*this, QStringLiteral("Label2")};
    qv::TextBoxArray Text1{*this, QStringLiteral("Text1")};
    qv::ButtonArray Command1{*this, QStringLiteral("Command1")};
    qv::PictureBoxArray Picture1{*this, QStringLiteral("Picture1")};
    int activations = 0;

protected:
    void design() override {
        setCaption(QStringLiteral("Form runtime gallery"));
        setBackColor(0);
        setGeometry(0, 0, 9600, 6000);
        using qv::ControlSpec;
        // Two rows of eight, with the index as the palette colour. Index 10 falls in column 2 of
        // row 1, at left 2520 and top 720. The light backgrounds listed below take black text, the
        // others white.
        Label1.createRange(0, 15, [](int i) {
            return ControlSpec::at(240 + (i % 8) * 1140, 240 + (i / 8) * 480, 1080, 420)
                .withCaption(QString::number(i))
                .withFore(i == 7 || i == 10 || i == 11 || i == 14 || i == 15 ? 0 : 15)
                .withBack(i)
                .aligned(qv::Alignment::Center);
        });
        // Hidden by its position far left of the form, not by a visibility flag, so the shot also
        // proves that such a label stays out of the picture.
        Label1.create(16, ControlSpec::at(-20000, 240, 1215, 375).withCaption(QStringLiteral("hidden banner")));
        Label2.createRange(0, 14, [](int r) {
            // The shade rises by 10 with each label, from 10 at r = 0 to 150 at r = 14.
            const int v = 150 - 10 * (14 - r);
            return ControlSpec::at(240 + r * 600, 1320, 570, 300).withBack(qv::rgb(v, v, v));
        });
        Text1.create(0, ControlSpec::at(240, 1860, 1200, 360).withCaption(QStringLiteral("123")));
        Text1.create(1, ControlSpec::at(1560, 1860, 1200, 360).withBack(14));
        Command1.create(0, ControlSpec::at(240, 2400, 1500, 480).withCaption(QStringLiteral("START")));
        Command1.create(1, ControlSpec::at(1860, 2400, 1500, 480).withCaption(QStringLiteral("STOP")).disabled());
        Picture1.create(0, ControlSpec::at(240, 3120, 6000, 420).withBack(0));
        Label1.create(17, ControlSpec::at(240, 3720, 9000, 600)
                              .withCaption(QStringLiteral("<<<<<  prompt banner text  >>>>>"))
                              .withFore(15)
                              .withBack(12)
                              .withFont(14, true));
        // The activation handler rewrites this caption, so a shot that still reads 0 means that
        // the form was never activated.
        Label1.create(18, ControlSpec::at(240, 4500, 3000, 300).withCaption(QStringLiteral("activations: 0")).withFore(15).withBack(0));
    }
};

// Runs a nested event loop for the given real time, so that pending activations, paints and timers
// are served before the caller goes on. It needs a QApplication, and handlers of any open form may
// run inside it.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The main screen on a fresh data root with the installed message texts,
// its controller on the simulated machine (or on no port at all).
struct MainScreenRig {
    // The members are built before this body runs, so the message texts are on disk and the port's
    // behaviour is decided by the time the screen is created. The screen is then left unshown for
    // the caller.
    MainScreenRig(qv::WindowManager& windows, const QString& messageSources, bool linked) {
        qv::installMessageFiles(root, config, messageSources);
        // Every attempt to open the port then fails, which gives the screen its state without a
        // machine.
        if (!linked) simulator.failOpenAll(true);
        screen = std::make_unique<qv::QV09E>(windows, qv::MainScreenServices{tables, store, clock, yielder, launcher, controller});
    }

    // The order of the members matters. The folder comes first because the root takes its path,
    // and it is removed last, after everything that may hold files in it. The screen comes last,
    // so it is destroyed before the services it was given.
    QTemporaryDir dir;
    qv::DataRoot root{dir.path()};
    qv::Config config;
    qv::SystemClock clock;
    qv::SteadyTimebase timebase;
    qv::EventLoopYielder yielder;
    qv::MachineTables tables;
    qv::Store store{root, clock, config};
    qv::PlcSimulator simulator;
    qv::InProcessSerialPort port{simulator, timebase};
    qv::QV09PLC plc{tables, store.settings, port, clock, yielder, timebase, [this] { store.loadMachineSettings(tables); }};
    qv::CycleTimerDriver cycleTimer{plc};
    // Starting goes through the cycle timer, so the machine cycle runs on real time here, unlike
    // in DemoRun, where each step calls it.
    qv::PlcController controller{plc, [this] { return cycleTimer.start(); }};
    qv::RecordingLauncher launcher;
    std::unique_ptr<qv::QV09E> screen;
};

// The setup screens on a fresh data root with the installed message texts
// and a few settings, so that the boxes show values.
struct SetupRig {
    // Writes the settings straight into the store and registers the screens, without any
    // controller. The machine tables stay at their defaults until a caller runs
    // loadMachineSettings() on them.
    SetupRig(qv::WindowManager& windows, const QString& messageSources) : registry(windows) {
        qv::installMessageFiles(root, config, messageSources);
        const char* general[] = {"0", "2", "2", "0", "60", "180", "185", "16", "1111", "0.01", "-80", "300"};
        int16_t r = 1;
        // The array's order is the record order: the first text goes to record 1 of file 44 and
        // the twelfth, 300, to record 12. Inserting a value would shift all that follow.
        for (const char* v : general) store.settings.writeText(44, r++, v);
        store.settings.writeText(44, 24, "0111111110");
        store.settings.writeText(44, 25, "11");
        // Each unit owns a block of ten records. Unit 0 fills records 1, 2 and 4, and unit 5 fills
        // 51, 52 and 54.
        for (int16_t u = 0; u < 6; ++u) {
            store.settings.writeText(11, int16_t(u * 10 + 1), "8000");
            store.settings.writeText(11, int16_t(u * 10 + 2), "300");
            store.settings.writeText(11, int16_t(u * 10 + 4), "10");
        }
        store.settings.writeText(93, 1, "171");
        store.settings.writeText(93, 2, "172");
        store.settings.writeText(93, 21, "02");
        qv::registerSetupScreens(registry, windows, {tables, store, clock, codes, registry});
    }

    QTemporaryDir dir;
    qv::DataRoot root{dir.path()};
    qv::Config config;
    qv::SystemClock clock;
    qv::MachineTables tables;
    qv::Store store{root, clock, config};
    qv::AccessCodes codes{config};
    // Declared last, so the registry is destroyed before the store, tables and access codes that
    // its screens were registered with.
    qv::ScreenRegistry registry;
};

// Figures as a running station shows them, so that the shot shows how the
// grid holds them: bottle numbers of waiting lines in the cup grid (up to
// three digits), and bottle numbers, grams and times in the bottle list.
void showSampleFigures(qv::QV09E& e) {
    const int bottles[] = {7, 42, 118, 180, 3, 96, 155, 61};
    // Eight labels belong to each slot. Every third line is left blank so that gaps show too: slot
    // 1 puts 42 in label 8, leaves label 9 empty and puts 180 in label 10.
    for (int slot : {0, 1, 2, 5, 16, 17, 20})
        for (int line = 0; line < 8; ++line)
            if ((slot + line) % 3 != 2) e.Label9[slot * 8 + line].setCaption(QString::number(bottles[(slot + line) % 8]));
    // The three columns of the list share one label array, at offsets 0, 43 and 86. Row 1 shows
    // bottle 43, 1147.2 grams and the time 09:04.
    for (int r = 0; r < 14; ++r) {
        e.Label6[r].setCaption(QString::number(bottles[r % 8] + r));
        e.Label6[r + 43].setCaption(QString::fromLatin1(qv::formatPicture(1234.5 - 87.3 * r, "##0.0")));
        e.Label6[r + 86].setCaption(QStringLiteral("%1:%2").arg(8 + r % 4, 2, 10, QLatin1Char('0')).arg(r * 4, 2, 10, QLatin1Char('0')));
    }
}


// ---- Dosing progress window, anomaly log viewer, recipe status pop-up ----
// Each side window over a data root of its own with sample contents.
struct SideWindowsRig {
    // Fills the tables, the anomaly log, the ingredient database and the recipe store in turn, so
    // that the side windows find their contents when they are opened. The windows themselves are
    // created by shootSideWindows().
    explicit SideWindowsRig(const QString& messageSources) {
        qv::installMessageFiles(root, config, messageSources);
        // On each channel a dose in its fourth shot, the valve open; held, so
        // the windows stay up.
        tables.outputCount = 13;
        // Taken once from the fake clock, which nothing here moves on. The times set relative to
        // it below therefore stay the same however long a shot takes.
        const float now = clock.secondsSinceMidnight();
        for (int c = 1; c <= 4; ++c) {
            tables.balanceFormats[c] = "##0.00";
            tables.doseCell(c, qv::dose::kFlag) = 2;
            tables.doseCell(c, qv::dose::kValve) = float(c);
            // Target and dispensed amount are divided by the same channel number, so each channel
            // stands at about 70 percent: channel 2 has 8.715 of 12.5.
            tables.doseCell(c, qv::dose::kTarget) = 25.0f / float(c);
            tables.doseCell(c, qv::dose::kTolerance) = 0.05f;
            tables.doseCell(c, qv::dose::kDispensed) = 17.43f / float(c);
            tables.doseCell(c, qv::dose::kShots) = 3;
            tables.doseCell(c, qv::dose::kStartTime) = now - 21.5f;
            tables.outputTimers[c] = 1.2f;
            // The offset equals the outputCount set above, which puts these values behind the
            // first group of 13. The two numbers have to change together.
            tables.outputTimers[13 + c] = now - 0.4f;
        }
        // An anomaly log of 80 doses.
        for (int n = 1; n <= 80; ++n) {
            // A reference to the store's own buffer, which accessAnomalyLog() writes out. It is
            // reset on each round so that no field carries over from the dose before.
            qv::AnomalyRecord& a = store.anomalies.anomalyBuffer;
            a = qv::AnomalyRecord();
            a.ingredientCode = qv::fitField(n % 3 ? "RED 3B" : "YELLOW 4GL", 12);
            // Keeps the number within 1 to 180: dose 1 gets bottle 8, and dose 26 wraps round to
            // bottle 3.
            a.bottle = int16_t(n * 7 % 180 + 1);
            a.kind = n % 4 ? "D" : "A";
            a.balance = QByteArray::number(n % 4 + 1);
            a.valve = a.balance;
            a.target = 2.5f + float(n % 9) * 3.1f;
            a.shots = int16_t(n % 16);
            // Every fifth dose falls short and the others run slightly over. Dose 5 misses by
            // -0.84 g on a target of 18 g, about -4.7 percent. The target is at least 2.5, so the
            // division below cannot meet a zero.
            a.deviationGrams = (n % 5 ? 0.03f : -0.14f) * float(n % 7 + 1);
            a.deviationPercent = a.deviationGrams / a.target * 100;
            a.startReading = 612.4f - float(n);
            a.balanceReading = 640.2f - float(n);
            int32_t rec = 0;
            store.anomalies.accessAnomalyLog(2, rec);
        }
        // A recipe with dispensed lines, from an ingredient database of two dyes.
        qv::IngredientRecord red, yellow;
        red.setName("RED 3B");
        red.setKind("D");
        red.setUnit("%");
        red.setPair(1, 1.0f, 15);
        yellow.setName("YELLOW 4GL");
        yellow.setKind("D");
        yellow.setUnit("%");
        yellow.setPair(1, 0.5f, 42);
        // Written as a plain record file, below the ingredient database class. The names must
        // match the ingredient codes of the recipe lines below, or those lines would find no
        // ingredient.
        qv::RecordFile db(root.map(qv::IngredientDatabase::systemPath()), qv::IngredientRecord::kLength);
        db.write(1, red.bytes);
        db.write(2, yellow.bytes);
        // Closed before anything reads the ingredients through the store, so that the reader finds
        // both records complete.
        db.close();
        tables.minDoseAmount = 3;
        qv::RecipeRecord r;
        r.code = qv::fitField("LAB-2026-0314", 30);
        r.material = qv::fitField("COTTON KNIT", 30);
        r.fabricWeight = qv::fitField("10", 10);
        r.totalBath = qv::fitField("100", 10);
        r.liquorRatio = qv::fitField("10", 10);
        r.volume = qv::fitField("100", 10);
        r.technician = qv::fitField("MEI", 20);
        r.water = qv::fitField("0", 7);
        // Code, nominal amount and real amount of each line. The third line has no real amount, so
        // the pop-up has an undispensed line to show beside two finished ones.
        const char* lines[][3] = {{"RED 3B", "0.85", "0.849"}, {"YELLOW 4GL", "0.12", "0.1197"}, {"RED 3B", "0.4", ""}};
        for (int i = 0; i < 3; ++i) {
            r.ingredientCodes[size_t(i)] = qv::fitField(lines[i][0], 20);
            r.nominalAmounts[size_t(i)] = qv::fitField(lines[i][1], 10);
            r.realAmounts[size_t(i)] = qv::fitField(lines[i][2], 10);
        }
        // The store writes what its buffer holds, so the buffer is filled first. Record 200 is the
        // number that shootSideWindows() later gives to the pop-up.
        recipes.recipeBuffer = r;
        int16_t recNo = 200, err = 0;
        recipes.accessRecipeStore(qv::RecipeStore::kWrite, recNo, qv::RecipeStore::kMain, err);
    }

    QTemporaryDir dir;
    qv::DataRoot root{dir.path()};
    qv::Config config;
    qv::FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(10, 30, 0))};
    qv::EventLoopYielder yielder;
    qv::MachineTables tables;
    qv::Store store{root, clock, config};
    // Declared after the store and the tables because its initializer uses both.
    qv::RecipeStore recipes{root, tables, qv::ingredientLineSolution(store.ingredients, tables)};
    int32_t statusRecipeNumber = 0;
};

// Returns the number to add to the failure count: 1 when an exception cut the group short,
// otherwise 0. A shot that merely could not be saved is counted by the callback itself.
int shootSideWindows(qv::WindowManager& windows, const QString& messageSources,
                     const std::function<void(qv::Form&, const QString&)>& shoot) {
    try {
        SideWindowsRig rig(messageSources);
        for (int16_t c = 1; c <= 4; ++c) {
            // One window per channel, gone before the next is built. The file takes the form's own
            // name, so the shots stay apart only while the four names differ.
            qv::qv3KG dosing(windows, c, rig.tables, rig.store.settings, rig.store.messages, rig.clock);
            shoot(dosing, dosing.name() + QStringLiteral(".png"));
        }
        qv::QV09H viewer(windows, rig.store.anomalies, rig.root, rig.clock, rig.yielder, rig.tables.recordText);
        shoot(viewer, QStringLiteral("QV09H.png"));
        qv::TX3507E popup(windows, qv::RecipeStatusServices{rig.tables, rig.recipes, rig.store.ingredients,
                                                            rig.store.settings, rig.store.messages, rig.clock,
                                                            rig.yielder, rig.statusRecipeNumber, [] { return int16_t(1); }});
        // Set after the pop-up is built but before it is shown, so the recipe is known by the time
        // the pop-up loads.
        rig.statusRecipeNumber = 200;
        shoot(popup, QStringLiteral("TX3507E.png"));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gallery: side windows: %s\n", e.what());
        return 1;
    }
}

}  // namespace

// Takes the screens group by group. After the first form, an exception ends just the group it came
// from and counts as one failure, so the remaining groups are still shot.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qv09-gallery"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes screenshots of the screens as PNG files."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Folder of the PNG files."), QStringLiteral("dir"),
                      QStringLiteral("gallery")});
    parser.addOption({QStringLiteral("messages"), QStringLiteral("Folder of the message text sources."),
                      QStringLiteral("dir"), QStringLiteral("data/messages")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Folder of the demo machine's sources."),
                      QStringLiteral("dir"), QStringLiteral("data/demo")});
    parser.process(app);
    const QDir out(parser.value(QStringLiteral("out")));

    // Declared before the forms and rigs, so that it outlives every screen it shows.
    qv::QtWindowManager windows;
    int failures = 0;
    // The startup screen ends the program when it unloads: it is only hidden.
    auto shoot = [&](qv::Form& form, const QString& file, bool unload = true, const std::function<void()>& prepare = {}) {
        // The form is shown first because the preparation clicks on controls that need a loaded
        // form. The wait comes after the preparation, so that its repaints are in the picture.
        form.show();
        if (prepare) prepare();
        settle(300);
        QString error;
        qv::FormView* view = windows.viewOf(form);
        const QString path = out.filePath(file);
        // A form without a view counts as a failure as well; the error text is then empty. Either
        // way the run goes on with the next screen.
        if (!view || !qv::saveScreenshot(*view, path, &error)) {
            std::fprintf(stderr, "gallery: %s: %s\n", qPrintable(form.name()), qPrintable(error));
            ++failures;
            return;
        }
        std::printf("%s\n", qPrintable(path));
        if (unload)
            form.unload();
        else
            form.hide();
    };

    GalleryDemo demo(windows);
    shoot(demo, QStringLiteral("GalleryDemo.png"));

    // Each pass builds a rig of its own on a new folder, so the pass without a link starts from
    // the same state as the one with it.
    for (const bool linked : {true, false}) {
        try {
            MainScreenRig rig(windows, parser.value(QStringLiteral("messages")), linked);
            shoot(*rig.screen, linked ? QStringLiteral("QV09E.png") : QStringLiteral("QV09E-no-link.png"), false,
                  [&] { if (linked) showSampleFigures(*rig.screen); });
            // Stops the machine cycle before the rig goes out of scope and takes the controller
            // with it.
            rig.cycleTimer.stop();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "gallery: QV09E: %s\n", e.what());
            ++failures;
        }
    }
    // The main screen mid-run on the demo machine: a few lines dispensed and
    // a dose running, on a fake clock run ahead to that point.
    try {
        QTemporaryDir dir;
        const qv::DataRoot root(dir.path());
        // The constructor installs the demo data, and the message texts follow on the same root.
        // Both have to be there before start() shows the screen.
        qv::DemoRun run(root, windows, parser.value(QStringLiteral("demo")), QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0)));
        qv::installMessageFiles(root, run.config, parser.value(QStringLiteral("messages")));
        qv::QV09E& e = run.start();
        settle(300);  // the window's first activation runs the start-up
        // The condition is never met, so this always runs the full 8 seconds of fake time and
        // gives the start-up its machine cycles before the first click.
        run.runUntil([] { return false; }, 8);
        // One recipe for each station: cup slots 0 and 16 are slots 1 and 17 in the screen's
        // state, the two that linesDone counts below.
        run.queueFromStore(0, 0, 0, 0);
        run.queueFromStore(0, 0, 1, 16);
        run.releaseAndStartBoth();
        // Looks at a pair of neighbouring channels, so dosing(1) covers channels 1 and 2 and
        // dosing(3) covers 3 and 4.
        const auto dosing = [&](int first) {
            return run.tables.doseCell(first, qv::dose::kFlag) > 0 || run.tables.doseCell(first + 1, qv::dose::kFlag) > 0;
        };
        // Counts the dispensed lines over both slots, 30 at the most.
        const auto linesDone = [&] {
            int n = 0;
            for (int slot : {1, 17})
                for (int line = 1; line <= 15; ++line)
                    n += e.state.slotLineDispensed[qv::StationState::lineRow(slot, line)] > 0 ? 1 : 0;
            return n;
        };
        // Both limits are fake time. When the prompt or the dose does not come, a note is printed
        // and the screen is shot as it is; neither counts as a failure.
        if (!run.acknowledgeZeroPrompt(120))
            std::fprintf(stderr, "gallery: QV09E-run: no zero prompt; shot as it stands\n");
        else if (!run.runUntil([&] { return (dosing(1) || dosing(3)) && linesDone() >= 3; }, 900))
            std::fprintf(stderr, "gallery: QV09E-run: no dose running; shot as it stands\n");
        shoot(e, QStringLiteral("QV09E-run.png"), false);
        // The queue side panel beside it, with two recipes of the demo store waiting.
        e.state.queuePanelSetting = 40;
        // The queue arrays are filled from index 1: the first entry is recipe 3 with the tag
        // A1-03, the second recipe 4 with A1-04.
        for (int k = 1; k <= 2; ++k) {
            e.state.queueRecipeNumbers[k] = int16_t(2 + k);
            e.state.queueTags[k] = "A1-" + qv::formatPicture(double(2 + k), "00");
        }
        // Called after the queue state is filled, so that the panel has its two entries when it
        // appears.
        e.showQueuePanel();
        shoot(e.queuePanel(), QStringLiteral("QV40.png"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gallery: QV09E-run: %s\n", e.what());
        ++failures;
    }
    try {
        SetupRig setup(windows, parser.value(QStringLiteral("messages")));
        for (const char* name : {"QV09C", "QV09A", "QV09A2", "QV09A3", "QV09A4", "QV09I", "QV09J", "QV09A7"}) {
            qv::Form* f = setup.registry.screen(QString::fromLatin1(name));
            // A name that is not registered gives no form; it counts as a failure and the loop
            // moves on.
            if (!f) {
                ++failures;
                continue;
            }
            // Shown here already, because the clicks below need the controls. The second show()
            // inside shoot() finds the form open.
            f->show();
            if (auto* grid = dynamic_cast<qv::QV09A4*>(f)) {
                grid->Label2.click(15);  // unlocked by its label, then the standard pattern
                grid->Command1.click(2);
            }
            shoot(*f, QString::fromLatin1(name) + QStringLiteral(".png"));
        }
        // The teach screen with place 1 picked and one tick of its live display.
        setup.store.loadMachineSettings(setup.tables);
        if (auto* teach = dynamic_cast<qv::QV09G*>(setup.registry.screen(QStringLiteral("QV09G"))))
            shoot(*teach, QStringLiteral("QV09G.png"), true, [teach] {
                // Labels count from 0, so label 0 picks place 1. The timer is fired by hand, which
                // makes the shot independent of its interval.
                teach->Label3.click(0);
                teach->Timer1.fire();
            });
        else
            ++failures;
        // The turntable table with one tick of its bench, the first bottle page
        // and the position list of the taught places.
        for (const char* name : {"QV09B", "QV09D", "XXYYZZ"}) {
            qv::Form* f = setup.registry.screen(QString::fromLatin1(name));
            if (!f) {
                ++failures;
                continue;
            }
            f->show();
            // One tick by hand fills the live display without waiting for the timer to come due.
            if (auto* bench = dynamic_cast<qv::QV09B*>(f)) bench->Timer1.fire();
            shoot(*f, QString::fromLatin1(name) + QStringLiteral(".png"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gallery: setup screens: %s\n", e.what());
        ++failures;
    }

    failures += shootSideWindows(windows, parser.value(QStringLiteral("messages")),
                                 [&](qv::Form& form, const QString& file) { shoot(form, file); });

    // ---- history browser and technician picker, on a month of demo history ----
    try {
        QTemporaryDir dir;
        const qv::DataRoot root(dir.path());
        qv::Config config;
        qv::installMessageFiles(root, config, parser.value(QStringLiteral("messages")));
        // The real date, since the browser opens on the current month. The amount of history in
        // the shots therefore depends on the day they are taken.
        const QDateTime now = QDateTime::currentDateTime();
        qv::FakeClock clock(now);
        qv::MachineTables tables;
        tables.minDoseAmount = 3;
        tables.cumulativeLinePath = "C:\\LINE5\\QVLINE.dat";
        qv::Store store(root, clock, config);
        const qv::AccessCodes codes(config);
        qv::ScreenRegistry registry(windows);
        qv::HistoryHandBack handBack;
        qv::HistoryBrowserHooks hooks;
        qv::registerReportScreens(registry, windows, {{tables, store, clock, codes, registry}, handBack, hooks});
        qv::RecordingLauncher labelProgram;
        qv::PaperSetup labelPaper;
        qv::registerLabelScreen(registry, windows, {{tables, store, clock, codes, registry}, {QString(), dir.filePath(QStringLiteral("labels"))}, labelPaper, labelProgram});

        // The ingredient database, as the recipe program leaves it.
        struct Dye {
            const char* code;
            const char* name;
            const char* unit;
            const char* kind;
            float concentration;
            int16_t bottle;
        };
        // The order counts: the recipe loop below takes its first three lines from entries 0 to 3,
        // the dyes, and further lines from entries 4 to 6, the auxiliaries.
        const Dye dyes[] = {{"Y-114", "Yellow 114 gran.", "%", "D", 1, 7},   {"R-239", "Red 239 liquid", "%", "D", 1, 12},
                            {"B-171", "Navy 171", "%", "D", 0.5f, 23},        {"O-30", "Orange 30", "%", "D", 1, 31},
                            {"SALT", "Glauber salt", "g/l", "A", 10, 161},    {"SODA", "Soda ash", "g/l", "A", 10, 162},
                            {"LEV-2", "Levelling agent", "g/l", "A", 5, 170}};
        QByteArray db;
        for (const Dye& d : dyes) {
            qv::IngredientRecord r;
            r.setName(d.code);
            r.setLongName(d.name);
            r.setUnit(d.unit);
            r.setKind(d.kind);
            r.setUnitPrice("24.5");
            r.setPair(1, d.concentration, d.bottle);
            // The file is the fixed-length records end to end, so the place in the list above is
            // also the record number, counted from 1.
            db += r.bytes;
        }
        QFile dbFile(root.map(qv::IngredientDatabase::systemPath()));
        // A short write is treated like a failed open, because the history built below would refer
        // to missing ingredients.
        if (!dbFile.open(QIODevice::WriteOnly) || dbFile.write(db) != db.size()) throw std::runtime_error("ingredients not written");
        dbFile.close();

        // A month of results through the month history accessor, stamped day by day.
        qv::MonthHistory history(root, clock, tables);
        const char* technicians[] = {"ANNA", "BERT", "CHEN", "DORA", "EMIL", "FATMA"};
        const char* materials[] = {"COTTON KNIT", "PES/CO 65/35", "VISCOSE", "COTTON TWILL"};
        const QByteArray key = qv::MonthHistory::monthKeyOf(now.date().year(), now.date().month());
        int n = 0;
        // Six recipes a day from the first of the month up to today: 6 in all on the first, 60 on
        // the tenth. The counter n runs on across the days, while k starts again.
        for (int day = 1; day <= now.date().day(); ++day) {
            for (int k = 0; k < 6; ++k, ++n) {
                // The accessor stamps records from this clock, so it is set before each write.
                // Recipe n = 9 falls on day 2 with k = 3, which gives 10:03.
                clock.set(QDateTime(QDate(now.date().year(), now.date().month(), day), QTime(7 + k, (n * 7) % 60)));
                qv::LineRecord& line = history.lineBuffer;
                line = qv::LineRecord();
                history.nominalAmountsBuffer = qv::NominalAmountsRecord();
                history.weighResultsBuffer = qv::WeighResultsRecord();
                line.code = "LAB-" + key + "-" + qv::formatPicture(double(n + 1), "000");
                line.material = materials[n % 4];
                // Stepping by 5 modulo 6 passes through all the names, so each technician has
                // exactly one recipe a day.
                line.technician = technicians[(n * 5 + day) % 6];
                line.liquorRatio = "10";
                line.fabricWeight = "10.00";
                line.totalBath = "0100.00";
                line.price = qv::formatPicture(3.5 + (n % 9) * 0.75, "##0.00");
                const int lines = 3 + n % 4;
                for (int i = 0; i < lines; ++i) {
                    // Three neighbours out of four dyes are always distinct, so no recipe names a
                    // dye twice. Recipe n = 3 has six lines: dyes 3, 0 and 1, then auxiliaries 4,
                    // 5 and 6.
                    const Dye& d = dyes[i < 3 ? (n + i) % 4 : 4 + (i - 3) % 3];
                    const double nominal = d.kind[0] == 'A' ? 20.0 + i * 5 : 0.3 + ((n + i) % 10) * 0.15;
                    // Most lines land on target; a few miss by a little or a lot.
                    const double off = (n + i) % 17 == 0 ? 0.035 : (n + i) % 11 == 0 ? 0.025 : 0.004 * ((n + i) % 3 - 1);
                    // For a dye the amount is a percentage of the 10 g of fabric, drawn from a
                    // solution of the given strength: 0.6 percent from a 0.5 percent solution
                    // takes 12 g. An auxiliary's amount serves as the target directly.
                    const double target = d.kind[0] == 'A' ? nominal : nominal * 10.0 / d.concentration;
                    const double dispensed = target * (1 + off);
                    line.ingredientCodes[size_t(i)] = d.code;
                    // The line keeps the amount actually reached, in the recipe's own unit; the
                    // nominal amount goes into a separate record below. A nominal 0.6 that lands
                    // 0.4 percent over becomes 0000.60240.
                    line.amounts[size_t(i)] = qv::formatPicture(nominal * (1 + off), "0000.00000");
                    line.units[i] = d.unit[0] == '%' ? '%' : 'g';
                    line.kinds[i] = d.kind[0];
                    line.bottles[size_t(i)] = d.bottle;
                    history.nominalAmountsBuffer.amounts[size_t(i)] = float(nominal);
                    history.weighResultsBuffer.targetGramsX100[size_t(i)] = float(target * 100);
                    // Weights are kept in hundredths of a gram. Where n + i divides by 11 the
                    // result is set to 0.01 g over the target, whatever the deviation in the line
                    // record: a target of 4.5 g gives 450 and 451.
                    history.weighResultsBuffer.dispensedGramsX100[size_t(i)] =
                        float((n + i) % 11 == 0 ? target * 100 + 1 : dispensed * 100);
                }
                // Goes in as 0 and must come back as the number of the new record. The line files
                // below are written under that number, so the check has to come first.
                int32_t rec = 0;
                history.accessMonthHistory(qv::MonthHistory::kWrite, rec, key);
                if (rec <= 0) throw std::runtime_error("demo history not written");
                int32_t cumulative = 0;
                history.accessLineFiles(qv::MonthHistory::kWrite, rec, key, cumulative);
            }
        }
        // The loop left the clock at the last recipe's time; the browser should open at the
        // present moment.
        clock.set(now);

        // Looked up again for every shot, because shoot() unloads the screen after each one.
        auto browser = [&] { return dynamic_cast<qv::pp88*>(registry.screen(QStringLiteral("pp88"))); };
        auto shootBrowser = [&](const QString& file, const std::function<void(qv::pp88&)>& prepare) {
            qv::pp88* s = browser();
            if (!s) throw std::runtime_error("pp88 not registered");
            // The order is fixed: the first activation loads this month, then the clicks choose
            // the view, and then the scan they started is run to its end. Clicking earlier would
            // let the activation replace the view, and leaving out the last step could catch a
            // half-filled list.
            shoot(*s, file, true, [&] {
                settle(200);  // the first activation shows this month
                if (prepare) prepare(*s);
                s->scans().runToEnd();
            });
        };
        shootBrowser(QStringLiteral("pp88.png"), [](qv::pp88& s) { s.Label7_Click(3); });
        shootBrowser(QStringLiteral("pp88-weighings.png"), [](qv::pp88& s) {
            s.Label7_Click(5);
            s.Label1_Click(50);
            s.Text3[0].setText(QStringLiteral("LAB"));
            s.Command1_Click(2);
        });
        shootBrowser(QStringLiteral("pp88-statistics.png"), [](qv::pp88& s) { s.Label1_Click(58); });
        shootBrowser(QStringLiteral("pp88-deviations.png"), [](qv::pp88& s) {
            s.Label19_Click(11);
            s.Text2[51].setText(QStringLiteral("2"));
            s.Label1_Click(59);
        });
        if (auto* labels = dynamic_cast<qv::PP88C*>(registry.screen(QStringLiteral("PP88C")))) {
            qv::SettingsDatabase& db = store.settings;
            const std::pair<int16_t, const char*> layout[] = {{1, "14"}, {2, "400"}, {3, "400"}, {4, "12"}, {5, "10"},
                                                              {6, "400"}, {7, "900"}, {9, "10"}, {10, "4500"}, {11, "900"},
                                                              {29, "300"}, {30, "10"}, {31, "1"}, {32, "1600"}, {33, "400"},
                                                              {34, "2200"}, {35, "3600"}, {36, "4300"}, {37, "400"}, {61, "5000"}, {62, "6000"}};
            // Written before the label screen is shown, so that its layout is there when it loads.
            // Records not in the list, such as 8, are left unwritten.
            for (const auto& [rec, v] : layout) db.writeText(qv::settings::kPrintLayoutFile, rec, v);
            shoot(*labels, QStringLiteral("PP88C.png"), true, [&] {
                settle(200);
                labels->Label3_Click(2);
            });
        } else {
            ++failures;
        }
        // The picker takes its month from this shared value, so it has to be set before the picker
        // is shown.
        handBack.reportDateKey = key + "    ";
        if (qv::Form* picker = registry.screen(QStringLiteral("namenn"))) shoot(*picker, QStringLiteral("namenn.png"));
        else ++failures;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gallery: history screens: %s\n", e.what());
        ++failures;
    }
    // ---- end of the history block ----

    try {
        // The balance screens with a few calibrations, intervals and checks in their logs.
        SetupRig setup(windows, parser.value(QStringLiteral("messages")));
        qv::BalanceLogs& logs = setup.store.balanceLogs;
        // Adds a record at the end of the given log, which is what the record number 0 asks for.
        // fitField() brings the text to the fixed record length first.
        const auto append = [&](int16_t log, const QByteArray& text) {
            logs.balanceLogBuffer = qv::fitField(text, qv::BalanceLogs::kLength);
            int32_t n = 0;
            logs.accessBalanceLog(2, n, log);
        };
        for (int16_t b = 1; b <= 6; ++b) {
            // Log 0 is written by record number instead, one record for each of the six balances,
            // while logs 1 to 6 each get an added entry.
            int32_t rec = b;
            logs.balanceLogBuffer = qv::fitField(QByteArray(12, ' ') + "0030", qv::BalanceLogs::kLength);
            logs.accessBalanceLog(2, rec, 0);
            append(b, QByteArray(12, ' ') + "0001000.02");
        }
        // Figures stand side by side without separators, so each one depends on its column. The
        // twelve blanks fill the columns before the first figure; here that is 0.00, followed by
        // 0.01.
        append(10, QByteArray(12, ' ') + "0.000.010.030.02");
        append(11, "0680.120680.190680.310680.22");
        append(12, QByteArray(12, ' ') + "0.000.000.010.00");
        for (const char* name : {"QV09F", "QV09A5"}) {
            if (qv::Form* f = setup.registry.screen(QString::fromLatin1(name)))
                shoot(*f, QString::fromLatin1(name) + QStringLiteral(".png"));
            else
                ++failures;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gallery: balance screens: %s\n", e.what());
        ++failures;
    }
    // The exit status tells a calling script whether every counted step succeeded; the number of
    // failures itself is not passed on.
    return failures == 0 ? 0 : 1;
}
