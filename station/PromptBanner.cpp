/*
 * Runs the operator prompt as a small state machine held in cells of the shared alarmRequest
 * table. On state 1 a timer tick builds the caption, places the banner and sets state 99; on state
 * 88 it clears state and code, hides the banner and stops the timer. The blink and the PLC signal
 * request run before the state is looked at, so they do not depend on it.
 */
#include "station/PromptBanner.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "platform/Yield.h"
#include "station/AlarmCountdown.h"
#include "store/MachineTables.h"
#include "store/MessageFiles.h"

#include <cmath>
#include <exception>

namespace qv {

PromptBanner::PromptBanner(MachineTables& tables, MessageFiles& messages, const Clock& clock, Yielder& yielder,
                           PromptBannerView& view)
    : t_(tables), messages_(messages), clock_(clock), yielder_(yielder), view_(view) {}

QString PromptBanner::promptText(int code) {
    int16_t text = 0;
    if (code == 7) text = kArrivalRetriesText;
    if (code == 8) text = kPlcWarningText;
    if (code == 3 || code == 4) return QStringLiteral(" (%1) <> 0  ?").arg(code);
    // A code no requester raises names only itself.
    if (text == 0) return QStringLiteral(" (%1)  ?").arg(code);
    try {
        return messages_.message(text).trimmed() + QStringLiteral("  ?");
    } catch (const std::exception& e) {
        qCWarning(lcStation) << "prompt" << code << ": message" << text << "not read:" << e.what();
        return QStringLiteral(" (%1)  ?").arg(code);
    }
}

void PromptBanner::Timer3_Timer() {
    yielder_.yieldNow();
    const float now = clock_.secondsSinceMidnight();
    // The clock falls back to zero at midnight, so the difference can be hugely negative; the
    // absolute value still passes the period and restarts the blink.
    const float a = std::fabs(now - t_.alarmRequest[kBlinkStart]);
    if (a >= kBlinkPeriod) t_.alarmRequest[kBlinkStart] = now;
    // Tests the old a: a tick at 2.1 s restarts the period yet still paints 12, and the next
    // paints 9.
    if (a > kBlinkPeriod / 2) {
        requestSignalTriples(t_, kSignal);
        view_.setBannerBack(12);
    } else {
        view_.setBannerBack(9);
    }

    const float s = t_.alarmRequest[kState];
    if (s == kRequested) {
        view_.setBannerCaption(promptText(toInt32Or(t_.alarmRequest[kCode], 0)));
        const int32_t left = toInt32Or((double(view_.screenWidth()) - view_.bannerWidth()) / 2 - kLeftOffset, 0);
        view_.moveBanner(left, view_.screenHeight() - kBottomOffset);
        t_.alarmRequest[kState] = kShown;
    } else if (s == kDismissed) {
        t_.alarmRequest[kState] = 0;
        t_.alarmRequest[kCode] = 0;
        view_.hideBanner();
        view_.stopBannerTimer();
    }
}

}  // namespace qv
