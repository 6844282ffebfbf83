#pragma once

#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Values.h"
#include "station/AnomalyReporting.h"
#include "station/BottleChecks.h"
#include "station/StationState.h"
#include "store/MachineTables.h"
#include "store/RecordFile.h"
#include "store/SettingsRecordMap.h"
#include "store/Store.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <array>
#include <map>
#include <vector>

namespace qv::test {

// The bottle boxes, reading captions and banners of the main screen as plain values.
class FakeChecksView final : public BottleChecksView, public AnomalyReportingView {
public:
    QString bottleBoxText(int box) const override { return boxes.at(size_t(box)); }
    void setBottleBoxText(int box, const QString& text) override {
        boxes.at(size_t(box)) = text;
        writes.push_back(box);
    }
    void Text1_LostFocus(int box) override { lostFocus.push_back(box); }
    QString readingCaption(int channel) const override { return readings.at(size_t(channel - 1)); }
    void showProblemListNotice(const QString& text) override { notice = text; }
    void showAnomalyBanner(int label, const QString& caption, int32_t left, int32_t top) override {
        banners[label] = {caption, left, top};
    }

    struct Banner {
        QString caption;
        int32_t left = -20000, top = 0;
    };
    std::array<QString, 29> boxes;
    std::array<QString, 4> readings;
    std::vector<int> writes, lostFocus;
    QString notice;
    std::map<int, Banner> banners;
};

// The station state, the shared tables and the files on a temporary data
// root with a fake clock, as start-up leaves them: 180 bottles, a 300 g
// empty bottle, all heads on.
class ChecksRig : public TempRoot {
protected:
    ChecksRig() {
        state.bottleLimits[1] = 180;
        state.supervisorState[10] = 300;
        state.channelEnableFlags = "1111";
    }

    void setting(int16_t file, int16_t record, const QByteArray& text) { store.settings.writeText(file, record, text); }
    QByteArray settingText(int16_t file, int16_t record) { return store.settings.readText(file, record); }
    void reading(int c, float grams) { tables.balanceCell(c, balance::kReading) = grams; }
    // The bottle file's preparation time of bottle b.
    void preparedAt(int16_t b, const QByteArray& stamp) {
        store.bottles.accessBottleFile(1, b);  // makes the 180-record file
        BottleRecord r;
        r.setPreparedAt(stamp);
        RecordFile f(root.map(BottleFile::systemPath()), BottleRecord::kLength);
        f.write(b, r.bytes);
    }
    // Puts a folder where a file should be, so that opening it fails.
    void blockFile(const QString& systemPath) { ASSERT_TRUE(QDir().mkpath(root.map(systemPath))); }
    static QString settingsPath(int fileNo) { return QString::fromLatin1(SettingsDatabase::systemPath(fileNo)); }

    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0))};
    Config config;
    Store store{root, clock, config};
    MachineTables tables;
    StationState state;
    FakeChecksView view;
};

}  // namespace qv::test
