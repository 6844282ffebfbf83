/*
 * Runs the two evaluations of a month, bottle use and weighing deviations, and shows their results
 * in the list rows. print11 and print22 clear the old results, build a scan and give it to
 * startEvaluation, which hands it to runner_ and reports progress. When the scan is done, its
 * results are copied into members, and print11b or print22b draws a page from those. A page can
 * therefore be redrawn from another starting position without scanning again.
 */
#include "reports/pp88.h"

#include "platform/Values.h"
#include "reports/PrintLayout.h"
#include "store/Store.h"

#include <cmath>

namespace qv {

namespace {
// Zero gets a plus as well; a negative value gets nothing added here.
QString signedPic(double v, const char* pattern) {
    return (v >= 0 ? QStringLiteral("+") : QString()) + pictureText(v, pattern);
}
}  // namespace

BottleChoiceCache pp88::newChoice() { return BottleChoiceCache(store.ingredients, tables); }

void pp88::Label19_Click(int index) {
    if (index < 0 || index >= kBottleButtons) return;
    paintOnly(Label19, index, 9);
    // Bottles count from 1, buttons from 0. print22 uses this number when it is next started.
    selectedBottle = int16_t(index + 1);
}

void pp88::print11() {
    statsTable.fill(BottleUse());
    statsOther = BottleUse();
    Label20[0].setVisible(false);
    auto scan = std::make_unique<BottleStatistics>(history_, newChoice(), browserMonthKey);
    // Must be read before the scan is moved into startEvaluation, since the pointer is null
    // afterwards.
    const int32_t count = scan->recordCount();
    startEvaluation(std::move(scan), count, [this](HistoryScan& s) {
        // The cast holds because runner_ was given this very BottleStatistics; the callback and
        // the scan type have to be changed together.
        auto& stats = static_cast<BottleStatistics&>(s);
        statsTable = stats.table;
        statsOther = stats.other;
        // print11b takes its starting bottle from this caption, so setting it to 1 shows the first
        // page.
        Label7[0].setCaption(QStringLiteral("1"));
        print11b();
    });
}

// Takes ownership of the scan and passes it on to runner_. The done function is captured by value,
// so the stored callback does not depend on the caller's object; the progress box is blanked
// before it runs.
void pp88::startEvaluation(std::unique_ptr<HistoryScan> scan, int32_t count, const std::function<void(HistoryScan&)>& done) {
    Label1[25].setCaption(pictureText(count, "####0"));
    Text2[50].setText(pictureText(count, "####0"));
    runner_.start(
        std::move(scan),
        [this, done](HistoryScan& s) {
            Text2[50].setText(QString());
            done(s);
        },
        [this](HistoryScan& s) { Text2[50].setText(pictureText(s.progress(), "####0")); });
}

// Reads the first bottle from the caption of row 0 before the loop overwrites it. A blank or zero
// caption means 1, and the limit of 121 makes a page of 60 rows end at bottle 180. statsTable is
// indexed by bottle number itself, not by number minus one.
void pp88::print11b() {
    int32_t first = wholeValue(Label7[0].caption());
    if (first == 0) first = 1;
    first = std::clamp(first, 1, 121);
    for (int r = 0; r < kRows; ++r) {
        const BottleUse& use = statsTable[size_t(first + r)];
        Label7[r].setCaption(pictureText(first + r, "##0"));
        Label8[r].setForeColor(7);
        Label8[r].setBackColor(0);
        Label8[r].setCaption(use.count > 0 ? pictureText(use.count, "#####0") + QStringLiteral(" - ") +
                                                 pictureText(use.realGrams, "#######0")
                                           : QString());
    }
    // Bottles outside 1..180 have no row; their lines are shown apart.
    Label20[0].setVisible(statsOther.count > 0);
    Label20[0].setCaption(text(kOtherBottles) + QStringLiteral(": ") + pictureText(statsOther.count, "#####0") +
                          QStringLiteral(" - ") + pictureText(statsOther.realGrams, "#######0"));
}

void pp88::print22() {
    double threshold = valueOf(Text2[51].text());
    // Anything that is not a finite, non-negative number becomes a threshold of 0.
    if (!std::isfinite(threshold) || threshold < 0) threshold = 0;
    firstHitIndex = 1;
    emptyListRows();
    statsTable.fill(BottleUse());
    deviationHits.clear();
    // With no bottle selected yet, a value of 0 is raised to 1, so the check runs on the first
    // bottle.
    const int16_t bottle = int16_t(std::clamp<int>(selectedBottle, 1, kBottleButtons));
    auto scan = std::make_unique<DeviationCheck>(history_, newChoice(), browserMonthKey, bottle, threshold);
    const int32_t count = scan->recordCount();
    startEvaluation(std::move(scan), count, [this](HistoryScan& s) {
        deviationHits = static_cast<DeviationCheck&>(s).hits();
        print22b();
    });
}

// firstHitIndex counts from 1: at 61, row 0 shows deviationHits[60]. Rows past the last hit are
// blanked so that nothing of a longer page remains.
void pp88::print22b() {
    for (int r = 0; r < kRows; ++r) {
        const size_t k = size_t(firstHitIndex - 1 + r);
        Label8[r].setForeColor(7);
        Label8[r].setBackColor(0);
        if (k >= deviationHits.size()) {
            Label7[r].setCaption(QString());
            Label8[r].setCaption(QString());
            continue;
        }
        const DeviationHit& hit = deviationHits[k];
        const double diff = double(hit.realGrams) - hit.nominalGrams;
        // 10.5 g weighed against a nominal 10 g gives a difference of 0.5 and 5 percent. A nominal
        // amount of zero shows 0 percent and avoids the division.
        const double percent = hit.nominalGrams > 0 ? diff / hit.nominalGrams * 100.0 : 0.0;
        Label7[r].setCaption(pictureText(hit.record, "####0"));
        Label8[r].setCaption(pictureText(hit.realGrams, "###0.00") + QStringLiteral(" - ") + signedPic(diff, "##0.00") +
                             QStringLiteral(" - ") + signedPic(percent, "##0.0"));
    }
}

}  // namespace qv
