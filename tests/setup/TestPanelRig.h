/*
 * Stands in for the controls and the station that channel tests and the panel talk to, so that a
 * test can read the results back as plain values. Written text and colours are kept by cell kind,
 * column and row, while answers come from fields the test fills in beforehand. Arrays indexed by
 * channel or station have a spare slot 0, because numbering starts at 1.
 */
#pragma once

#include "platform/Clock.h"
#include "platform/Config.h"
#include "setup/ChannelTest.h"
#include "setup/QV09A7.h"
#include "store/MachineTables.h"
#include "store/Store.h"
#include "tests/support/TempRoot.h"

#include <map>
#include <tuple>
#include <vector>

namespace qv::test {

// The controls and station the channel tests write, as plain values.
struct FakeChannelView final : ChannelTestView {
    void setCell(Cell k, int c, int r, const QString& t) override { text[{k, c, r}] = t; }
    void setCellFore(Cell k, int c, int r, int colour) override { fore[{k, c, r}] = colour; }
    void setHeaderBack(int c, int colour) override { header[c] = colour; }
    QString shownTestValue() const override { return value; }
    QString bottleText() const override { return bottle; }
    void showDosingDialog(int16_t c) override { dialogs.push_back(c); }
    QString stationHold(int c) const override { return hold[c]; }
    void showWaiting(int c, const QString& t) override { waiting[c] = t; }

    QString cell(Cell k, int c, int r) const {
        const auto it = text.find({k, c, r});
        return it == text.end() ? QString() : it->second;
    }
    // Gives -1 for a cell whose colour was not set, so it cannot be confused with palette number
    // 0.
    int colour(Cell k, int c, int r) const {
        const auto it = fore.find({k, c, r});
        return it == fore.end() ? -1 : it->second;
    }

    std::map<std::tuple<int, int, int>, QString> text;
    std::map<std::tuple<int, int, int>, int> fore;
    int header[5] = {-1, -1, -1, -1, -1};
    QString value = QStringLiteral("1");
    QString bottle = QStringLiteral("1");
    std::vector<int16_t> dialogs;
    QString hold[5];
    QString waiting[5];
};

// What the station shows the panel: its runs by hand, the dialogs and the viewer counted.
struct StationDouble final : TestPanelStation {
    // The range check comes first, so a station number such as 0 or 3 answers false without
    // reading past runs.
    bool running(int s) const override { return s >= 1 && s <= 2 && runs[s]; }
    void showDosingDialog(int16_t c) override { dialogs.push_back(c); }
    void showAnomalyViewer() override { ++viewers; }
    bool runs[3] = {false, false, false};
    std::vector<int16_t> dialogs;
    int viewers = 0;
};

}  // namespace qv::test
