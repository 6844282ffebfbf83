// The teach screen's live display: PLC status, machine stop, balances, the
// hand procedure and every unit, on each tick of its timer.
#include "setup/QV09G.h"

#include "platform/Values.h"
#include "store/MachineTables.h"

namespace qv {

namespace {

// A status cell names a palette colour; anything else shows grey.
Colour statusColour(float status) {
    // The comparison back to float turns away fractions: 12.0 gives colour 12, while 12.5, -1 and
    // 16 all give grey 7.
    const int n = int(status);
    return float(n) == status && n >= 0 && n <= 15 ? Colour(n) : Colour(7);
}

}  // namespace

void QV09G::Timer1_Timer() {
    Label2[6].setCaption(numberText(double(tables.plcStatusD310), "####0"));
    yielder_->yieldNow();
    if (!isLoaded()) return;  // a handler run by the yield closed the screen
    showLive();
    // A running test advances one call per tick, after the labels are fresh. testKind above 0
    // picks toto5, otherwise toto, and an unset function is passed over.
    if (testState[kStep] > 0) {
        const auto& step = testKind > 0 ? toto5 : toto;
        if (step) step(*this);
    }
}

void QV09G::showLive() {
    setBackColor(tables.machineStopped == 1 ? 12 : 3);
    for (int b = 1; b <= 4; ++b) {
        Label& reading = Label1[37 + b];
        reading.setCaption(QString::fromLatin1(formatPicture(tables.balanceCell(b, balance::kReading), "####0.00#")));
        reading.setBackColor(statusColour(tables.balanceCell(b, balance::kStatus)));
        if (tables.balanceSignErrors[b] >= 1) Label1[49 + b].setCaption(numberText(double(tables.balanceSignErrors[b]), "#####0"));
    }
    Label1[18].setCaption(numberText(double(tables.handsState), "####0"));
    // Held to 0..6, because the labels and the flash counters used below cover six units.
    const int units = tables.unitCount < 0 ? 0 : tables.unitCount > 6 ? 6 : tables.unitCount;
    for (int u = 1; u <= units; ++u) {
        const double pos = unitCell(u, unit::kPosition), target = unitCell(u, unit::kTarget);
        const double travelled = unitCell(u, unit::kTravelled);
        double live = pos;
        // While a unit is busy, its position cell is taken as the start of the move and the
        // distance travelled is counted towards the target: start 1000, target 400, travelled 250
        // shows 750.
        if (unitCell(u, unit::kBusy) > 0) live = pos < target ? pos + travelled : pos - travelled;
        Label& shown = Label1[u <= 5 ? u + 4 : 16];
        shown.setCaption(numberText(live, "#######0"));
        // flashRefused loads this counter. Red stays until a tick finds it at 0, and only then
        // does the normal colour return.
        if (flash_[size_t(u)] > 0) {
            --flash_[size_t(u)];
            shown.setBackColor(12);
        } else if (u <= 5) {
            shown.setBackColor(unitCell(u, unit::kPlcState) == 0 ? 8 : 9);
        } else {
            shown.setBackColor(7);
        }
        const QString plcState = numberText(double(unitCell(u, unit::kPlcState)), "#0");
        if (u >= 3 && u <= 5) Label1[u + 54].setCaption(plcState);
        if (u == 6) Label1[17].setCaption(plcState);
        if (u == 5) {
            const Colour c = handRaised() ? Colour(14) : Colour(7);
            Label2[17].setBackColor(c);
            Label1[43].setBackColor(c);
        }
        // Units 3 to 6 show their state on labels 19 to 22 and their busy cell on labels 23 to 26.
        if (u >= 3) {
            Label1[u + 16].setCaption(numberText(double(unitCell(u, unit::kState)), "#0"));
            Label1[u + 20].setCaption(numberText(double(unitCell(u, unit::kBusy)), "#0"));
        }
    }
}

}  // namespace qv
