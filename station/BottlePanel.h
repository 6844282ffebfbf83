#pragma once

#include "store/BottleFile.h"
#include "store/IngredientDatabase.h"
#include "store/KeptRead.h"

#include <QByteArray>
#include <QString>
#include <vector>
#include <cstdint>

namespace qv {

class Clock;
class Store;
struct MachineTables;
struct StationState;

// The main screen's controls that the bottle panel reads and writes.
class BottlePanelView {
public:
    virtual ~BottlePanelView() = default;
    // Label19(channel - 1): the content left in the bottle on the head.
    virtual void showChannelContent(int channel, const QString& text, int colour) = 0;
    // Caption of Label19(item): items 16, 17 / 18, 19 the run's first and last slot.
    virtual QString runRangeCaption(int item) const = 0;
    // Caption of cup-grid cell Label9(cell), 0..255 (read for every cell at
    // each pass start, so not copied).
    virtual const QString& cupGridCaption(int cell) const = 0;
    // Bottle list cell Label6(item), 0..128.
    virtual QString listCaption(int item) const = 0;
    virtual void setListCaption(int item, const QString& text) = 0;
    virtual void setListColour(int item, int colour) = 0;
    // Back colour of the view selector Label18(item), 8 or 9.
    virtual void setSelectorBack(int item, int colour) = 0;
};

// The channel content labels and the bottle list: the weigh-back ranking
// (bottles used in the last ten days, smallest remaining content first) and
// the queue-bottle list (what the waiting cups need), with the age colour of
// a bottle number.
class BottlePanel {
public:
    static constexpr int kRows = 43;
    static constexpr int kListCells = 129;
    static constexpr int kCupCells = 256;
    static constexpr int16_t kUsesFile = 56;        // weigh-back value and last use per bottle
    static constexpr int16_t kGeneralFile = 44;     // record 6: highest bottle number
    static constexpr int16_t kHighestBottleRecord = 6;
    static constexpr int kFewestBottles = 40;
    static constexpr int kRecentDays = 10;
    static constexpr float kRankingCeiling = 90000;
    static constexpr float kListCeiling = 9999;
    static constexpr float kDemandMargin = 50;  // g
    static constexpr int kFresh = 11, kTooOld = 12;
    // A bottle no ingredient lists: no shelf life is known for it.
    static constexpr int kUnknownBottle = 7;
    static const QString kEmptyCell;

    BottlePanel(StationState& state, MachineTables& tables, Store& store, const Clock& clock, BottlePanelView& view);

    // Refreshes the four channel content labels.
    void bbbtt180a();
    // demand := grams the current runs of both stations still need from the bottle.
    void bbtprint(int16_t bottle, float& demand);
    // colour := 11, 12 when the bottle's solution is older than its
    // ingredient's shelf life, 7 when no ingredient lists the bottle.
    void ddmmq3(int16_t bottle, int16_t& colour);
    // Fills the bottle list: view 0 the weigh-back ranking, other the queue-bottle list.
    void printbbs(int16_t view);
    // The click on view selector Label18(8) (view 0) or (9) (view 1).
    void selectView(int selector);
    // The clock the kept files' times are judged by (tests).
    void setFileClock(const FileClock& clock);

private:
    void weighBackRanking(int lastBottle);
    void queueBottles();
    // Record rec of settings file `file`, blanks when it cannot be read.
    QByteArray settingText(int16_t file, int16_t rec);
    float recordedValue(int16_t bottle);
    int highestBottle();
    // A listed bottle's record of the bottle file, as accessBottleFile
    // leaves it in the buffer.
    void readBottle(int16_t bottle);
    // Mode 8 for a listed bottle, leaving the buffer as it leaves it.
    void findIngredientOf(int16_t bottle, QByteArray& name, float& conc, int16_t& err);

    // Settings file 56, the bottle file and the ingredient database, each
    // read whole when a refresh first needs it and kept for the next refresh
    // while the file is unchanged: each refresh checks each file it needs
    // once. A file that could not be read whole is read record by record, as
    // outside a refresh.
    struct RefreshFiles {
        bool active = false;
        bool usesRead = false, bottlesRead = false, ingredientsRead = false;
        const QByteArray* uses = nullptr;  // settings file 56's bytes
        const std::vector<BottleRecord>* bottles = nullptr;
        IngredientDatabase::BottleSearch* ingredients = nullptr;
    };
    RefreshFiles refresh_;
    KeptRead<QByteArray> keptUses_;
    KeptRead<std::vector<BottleRecord>> keptBottles_;
    KeptRead<IngredientDatabase::BottleSearch> keptIngredients_;

    StationState& state_;
    MachineTables& t_;
    Store& store_;
    const Clock& clock_;
    BottlePanelView& view_;
    bool clampLogged_ = false;
};

}  // namespace qv
