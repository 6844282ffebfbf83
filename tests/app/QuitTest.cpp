#include "plc/RegisterMap.h"
#include "platform/DataRoot.h"
#include "station/JobTableSave.h"
#include "station/StationState.h"
#include "platform/serial/Timebase.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <utility>
#include <vector>

namespace qv {
namespace {

// One exchange in the simulator's log.
struct Exchange {
    qint64 atNs = 0;
    int command = 0, firstRegister = 0, count = 0;
    std::vector<int32_t> values;
};

std::vector<Exchange> readExchangeLog(const QString& path) {
    std::vector<Exchange> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        if (w.size() < 4) continue;
        Exchange e{w[0].toLongLong(), w[1].toInt(), w[2].toInt(), w[3].toInt(), {}};
        for (qsizetype i = 4; i < w.size(); ++i) e.values.push_back(w[i].toInt());
        out.push_back(std::move(e));
    }
    return out;
}

// The operator program on a pseudo-terminal served by qv09-sim, with both
// stations running and the history browser and the label screen open, is
// sent SIGINT or SIGTERM. The simulator's exchange log is the oracle of what
// went over the line after the signal.
class QuitOnAPty : public ::testing::Test {
protected:
    void SetUp() override {
        const QString home = dir.path();
        linkPath = home + QStringLiteral("/ttyPLC");
        logPath = home + QStringLiteral("/exchanges.log");
        sim.start(QStringLiteral(QV09_SIM_PATH),
                  {QStringLiteral("--link"), linkPath, QStringLiteral("--exchange-log"), logPath});
        ASSERT_TRUE(sim.waitForStarted(10000));
        ASSERT_TRUE(sim.waitForReadyRead(10000)) << "qv09-sim printed no device";

        const QString config = home + QStringLiteral("/qv09.ini");
        QFile ini(config);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[serial]\nCOM1=%1\n[demo]\nsourceDir=%2\n")
                      .arg(linkPath, QStringLiteral(QV09_DEMO_DIR))
                      .toUtf8());
        ini.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(QV09_QUIT_CHILD_PATH),
                      {QStringLiteral("--config"), config, QStringLiteral("--data-root"), home + QStringLiteral("/c"),
                       QStringLiteral("--port"), QStringLiteral("COM1")});
        ASSERT_TRUE(program.waitForStarted(10000));
    }
    void TearDown() override {
        for (QProcess* p : {&program, &sim}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }

    // The program's line on stdout once it has tried to start both stations.
    QByteArray startLine() {
        while (!program.canReadLine() && program.state() == QProcess::Running) program.waitForReadyRead(1000);
        return program.readLine().trimmed();
    }

    QTemporaryDir dir;
    QString linkPath, logPath;
    QProcess sim, program;
};

TEST_F(QuitOnAPty, ASignalStopsTheRunningStationsSendsTheIdleWordsOnceAndEnds) {
    // The idle words: every valve output, both station words and the
    // command word, each written 0.
    std::map<int, int> idleWords;
    for (int output = 1; output <= 13; ++output) idleWords[reg::outputOnTime(output)] = 1;
    for (int r : {int(reg::kPauseStation1), int(reg::kPauseStation1) + 2, int(reg::kCommandWord)}) idleWords[r] = 1;

    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        if (signal != SIGINT) {
            TearDown();
            SetUp();
        }
        ASSERT_EQ(startLine(), QByteArray("started")) << program.readAllStandardError().toStdString();
        // The stations run for a while: the line is busy.
        QThread::msleep(1500);
        ASSERT_EQ(program.state(), QProcess::Running);

        const qint64 signalledNs = SteadyTimebase().nowNs();
        ::kill(pid_t(program.processId()), signal);
        // A guard against a hang only: the program ends long before it.
        ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end";
        const QByteArray err = program.readAllStandardError();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << err.toStdString();

        ::kill(pid_t(sim.processId()), SIGTERM);
        ASSERT_TRUE(sim.waitForFinished(10000));
        const std::vector<Exchange> log = readExchangeLog(logPath);
        ASSERT_FALSE(log.empty());

        const auto first = std::find_if(log.begin(), log.end(), [&](const Exchange& e) { return e.atNs >= signalledNs; });
        std::vector<Exchange> after(first, log.end());
        // What may precede the idle words: the one exchange that was on the
        // line when the signal came.
        const auto idleStart = std::find_if(after.begin(), after.end(), [&](const Exchange& e) {
            return e.command == 61 && idleWords.count(e.firstRegister) && e.values == std::vector<int32_t>{0};
        });
        EXPECT_LE(idleStart - after.begin(), 1) << "exchanges after the signal before the idle words";
        std::map<int, int> sent;
        for (auto it = idleStart; it != after.end(); ++it) {
            EXPECT_EQ(it->command, 61) << "a read after the idle words began, D" << it->firstRegister;
            EXPECT_EQ(it->values, std::vector<int32_t>{0}) << "D" << it->firstRegister;
            ++sent[it->firstRegister];
        }
        EXPECT_EQ(sent, idleWords) << "each idle word once, and nothing else";
        // The dosing valves close first.
        ASSERT_GE(after.end() - idleStart, 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(idleStart[k].firstRegister, reg::outputOnTime(std::vector<int>{1, 2, 5, 6}[size_t(k)]));
        if (idleStart != after.end())
            std::printf("[ measure  ] signal to the last idle word: %lld ms\n",
                        static_cast<long long>((after.back().atNs - signalledNs) / 1'000'000));
    }
}

// SIGTERM while the start-up report of an interrupted run is open: the
// program ends cleanly, and the saved job table, which the operator has not
// seen reported, is still there for the next start.
TEST(QuitDuringTheStartUpReport, LeavesTheSavedJobTableForTheNextStart) {
    QTemporaryDir dir;
    const QString data = dir.path() + QStringLiteral("/c");
    QString saved;
    {
        DataRoot root(data);
        StationState state;
        state.queueSlotPosition[5] = 40;
        state.slotLineBottle[StationState::lineRow(5, 1)] = 12;
        state.slotLineTarget[StationState::lineRow(5, 1)] = 2.5f;
        state.slotLineCode[StationState::lineRow(5, 1)] = QStringLiteral("RED");
        JobTableSave save(root);
        ASSERT_TRUE(save.save(state));
        saved = save.path();
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(QV09_PROGRAM), {QStringLiteral("--data-root"), data});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The report is written to the log as it is shown.
    QByteArray err;
    while (!err.contains("Saved job table kept as") && program.state() == QProcess::Running) {
        program.waitForReadyRead(1000);
        err += program.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("Cup slot 5, store record 40")) << err.toStdString();
    QThread::msleep(300);
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end";
    err += program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(saved)) << err.toStdString();
}

}  // namespace
}  // namespace qv
