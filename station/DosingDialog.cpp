/*
 * Shows a dosing channel's dose in a small window with amounts, time, shots and a bar, and lets
 * the operator cancel it. The dose itself lives in the machine tables: a timer reads the channel's
 * cells, and once the flag cell is 0 the window saves its place and unloads. A button writes the
 * cancel value into that same cell and calls the requester's hook. The windows for channels 1 to 4
 * are built together and shown on request, each time with a new hook, because unloading clears it.
 */
#include "station/DosingDialog.h"

#include "machine/DosingController.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/Values.h"
#include "store/MachineTables.h"
#include "store/MessageFiles.h"
#include "store/SettingsDatabase.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>

namespace qv {

namespace {

constexpr int kValves = 13;
constexpr int kColumnWidth = 5;  // settings file 77: left in columns 1-5, top in 6-10
constexpr int32_t kLargestPlace = 99999;
const char* const kDefaultFormat = "##0.00";

QString shown(double v, QByteArrayView pattern) { return QString::fromLatin1(formatPicture(v, pattern)); }

}  // namespace

qv3KG::qv3KG(WindowManager& windows, int16_t channel, MachineTables& tables, SettingsDatabase& settings,
             MessageFiles& messages, const Clock& clock)
    : Form(windows, formName(channel)),
      t_(tables),
      settings_(settings),
      messages_(messages),
      clock_(clock),
      n_(channel) {
    onLoad([this] { Form_Load(); });
    // The hook belongs to the requester of the dose shown; a window opened
    // again by someone else must not call it.
    onUnload([this] { onCancel_ = nullptr; });
    Timer1.onTimer([this] { Timer1_Timer(); });
    Command1.onClick([this](int i) { Command1_Click(i); });
    Picture1.onPaint([this](int, QPainter& p) { paintBar(p); });
}

// The spelling differs by channel: 1 gives qv3KG1, 2 gives qv3Kg2.
QString qv3KG::formName(int16_t channel) {
    return channel == 1 ? QStringLiteral("qv3KG1") : QStringLiteral("qv3Kg%1").arg(channel);
}

void qv3KG::design() {
    setCaption(QStringLiteral("3kg        <<<   %1   >>>").arg(n_));
    setBackColor(0);
    setGeometry(left(), top(), kWidth, kHeight);
    auto value = [](int32_t left, int32_t top) {
        return ControlSpec::at(left, top, 960, 270).withFore(15).withBack(0).aligned(Alignment::Right);
    };
    auto heading = [](int32_t left, int32_t top, const char* text) {
        return ControlSpec::at(left, top, 780, 270).withCaption(QString::fromLatin1(text)).withFore(7).withBack(0);
    };
    Label1.create(10, ControlSpec::at(60, 60, 480, 450).withFore(0).withBack(11).withFont(16, true).aligned(Alignment::Center));
    Label1.create(3, ControlSpec::at(600, 60, 1800, 270).withFore(15).withBack(0));
    Label2.create(4, heading(2460, 60, "s"));
    Label1.create(5, value(2700, 60).withFont(10, true));
    Label2.create(0, heading(600, 540, "Target"));
    Label1.create(8, value(1380, 540));
    Label2.create(1, heading(2460, 540, "Tol."));
    Label1.create(9, value(2700, 540));
    Label2.create(2, heading(60, 840, "Dosed"));
    Label1.create(1, value(840, 840).withFont(10, true));
    Label2.create(3, heading(1920, 840, "Left"));
    Label1.create(2, value(2700, 840).withFore(11).withFont(10, true));
    Label2.create(5, heading(60, 1140, "Shots"));
    Label1.create(6, value(840, 1140));
    Picture1.create(0, ControlSpec::at(60, 1440, 3600, 270).withBack(0));
    Command1.create(0, ControlSpec::at(60, 1770, 1740, 360));
    Command1.create(1, ControlSpec::at(1920, 1770, 1740, 360));
}

float& qv3KG::R(int k) { return t_.doseCell(n_, k); }

// A blank balance format, or a channel outside 1 to 6, falls back to two decimals.
QString qv3KG::amount(float grams) const {
    QByteArray format;
    if (n_ >= 1 && n_ <= 6) format = t_.balanceFormats[n_].trimmed();
    return shown(grams, format.isEmpty() ? QByteArrayView(kDefaultFormat) : QByteArrayView(format));
}

void qv3KG::Form_Load() {
    Label1[10].setCaption(shown(n_, "0"));
    GETPUT(0, n_);
    // No display names of the balances are kept in this system.
    Label1[3].setCaption(QString());
    Label1[8].setCaption(amount(R(dose::kTarget)));
    Label1[9].setCaption(amount(R(dose::kTolerance)));
    lastDispensed_ = 0;
    barShare_ = 0;
    Timer1.setInterval(kRefreshMs);
    pvbvb();
}

// Both reads share one try: a failure at the first leaves both captions unset, one at the second
// only that of button 0.
void qv3KG::pvbvb() {
    try {
        Command1[1].setCaption(messages_.message(kSecondButtonText));
        Command1[0].setCaption(messages_.message(kFirstButtonText));
    } catch (const std::exception& e) {
        qCWarning(lcStation) << formName(n_) << ": button texts not read:" << e.what();
    }
}

// Mode 0 reads the channel's record and moves the window there; another mode writes the place
// back. Standard exceptions are logged and go no further, so a settings failure does not stop the
// dose display.
void qv3KG::GETPUT(int16_t mode, int16_t record) {
    try {
        if (mode == 0) {
            const QByteArray text = fitField(settings_.readText(kPlaceFile, record), SettingsDatabase::kRecordLength);
            // Floored at 0 because std::clamp needs an upper bound not below the lower one; a
            // window wider than the screen then goes to the left edge.
            const int32_t wide = std::max(0, screenWidth() - kWidth);
            const int32_t high = std::max(0, screenHeight() - kHeight);
            placedLeft_ = std::clamp(toInt32Or(leadingValue(text.mid(0, kColumnWidth)), 0), 0, wide);
            placedTop_ = std::clamp(toInt32Or(leadingValue(text.mid(kColumnWidth, kColumnWidth)), 0), 0, high);
            move(placedLeft_, placedTop_);
            return;
        }
        if (left() == placedLeft_ && top() == placedTop_) return;
        // A place off the screen's left or top edge still fits its columns.
        const int32_t l = std::clamp(left(), 0, kLargestPlace), tp = std::clamp(top(), 0, kLargestPlace);
        // Five digits each match the columns read above: left 1200 and top 300 become 0120000300.
        settings_.writeText(kPlaceFile, record, formatPicture(double(l), "00000") + formatPicture(double(tp), "00000"));
        placedLeft_ = left();
        placedTop_ = top();
    } catch (const std::exception& e) {
        qCWarning(lcStation) << formName(n_) << ": window place in settings file 77 record" << record
                             << "not" << (mode == 0 ? "read" : "kept") << ":" << e.what();
    }
}

void qv3KG::Timer1_Timer() {
    const float now = clock_.secondsSinceMidnight();
    const float target = R(dose::kTarget);
    const float dispensed = R(dose::kDispensed);
    const float remaining = target - dispensed;
    const float elapsed = std::fabs(now - R(dose::kStartTime));

    const int v = toInt32Or(R(dose::kValve), 0);
    // The valve number is checked before it is used as an index: cell v holds the output's
    // duration, and cell outputCount + v its start time, 0 while it is not running.
    const bool valveKnown = v >= 1 && v <= kValves && t_.outputCount + v <= t_.outputTimers.kLast;
    const float started = valveKnown ? t_.outputTimers[t_.outputCount + v] : 0.0f;
    if (started != 0) {
        // An output of 2.5 s started 1 s ago shows 1.5; past its end the display stays at 0.
        const float countdown = std::max(0.0f, t_.outputTimers[v] - (now - started));
        Label1[5].setCaption(shown(countdown, "##0.0"));
        Label1[2].setForeColor(8);
        Label1[1].setBackColor(12);
        barColour_ = 14;
    } else {
        Label1[5].setCaption(shown(elapsed, "##0.0"));
        Label1[2].setForeColor(11);
        Label1[1].setBackColor(0);
        barColour_ = 12;
    }
    Label1[1].setCaption(amount(dispensed));
    Label1[6].setCaption(shown(R(dose::kShots), "###0"));

    // NaN compares false, so non-finite remainders are let in explicitly; the share below then
    // becomes 0 and the bar is redrawn empty.
    if (remaining > kOverTarget || !std::isfinite(remaining)) {
        Label1[2].setCaption(amount(remaining));
        lastDispensed_ = dispensed;
        // A target of no usable amount leaves the bar empty.
        const float share = std::isfinite(target) && target > 0 && std::isfinite(dispensed)
                                ? dispensed / target * kBarTargetShare
                                : 0.0f;
        // 20 g of a 40 g target reaches halfway to the target mark; the clamp keeps the bar inside
        // the box.
        barShare_ = std::clamp(share, 0.0f, 1.0f);
        Picture1[0].refresh();
    } else {
        Label1[1].setBackColor(12);
    }

    // The dose is over, so the window closes without calling cancel, and the requester's hook is
    // not run.
    if (R(dose::kFlag) == 0) {
        GETPUT(1, n_);
        unload();
    }
}

// Draws from barShare_ and barColour_, which the timer sets before asking for a refresh. The
// target mark is painted last, so it stays visible over a longer bar.
void qv3KG::paintBar(QPainter& p) {
    const PictureBox& box = Picture1[0];
    const int w = box.scaleWidth(), h = box.scaleHeight();
    p.fillRect(QRectF(0, 90, barShare_ * w, 120), Colour(barColour_).toQColor());
    p.fillRect(QRectF(kBarTargetShare * w, 0, 0.01 * w, h), Colour(11).toQColor());
}

void qv3KG::Command1_Click(int) {
    GETPUT(1, n_);
    // Must come before unload, which clears the hook that cancel calls. Both buttons do the same.
    cancel();
    unload();
}

void qv3KG::cancel() {
    // The controller ends the dose with what it has weighed so far once any
    // running shot is in; the requester then books it as a finished dose.
    if (R(dose::kFlag) <= 0) return;
    // Written before the hook runs, so the requester finds the cancel value already in the cell.
    R(dose::kFlag) = DosingController::kCancelFlag;
    qCInfo(lcStation) << "dosing channel" << n_ << ": the operator cancelled the dose";
    if (onCancel_) onCancel_(n_);
}

DosingDialogWindows::DosingDialogWindows(WindowManager& windows, MachineTables& tables, SettingsDatabase& settings,
                                         MessageFiles& messages, const Clock& clock) {
    for (int16_t c = 1; c <= 4; ++c)
        windows_[size_t(c - 1)] = std::make_unique<qv3KG>(windows, c, tables, settings, messages, clock);
}

DosingDialogWindows::~DosingDialogWindows() = default;

// Channels count from 1; at() throws for a channel without a window instead of reading out of
// range.
qv3KG& DosingDialogWindows::window(int16_t channel) { return *windows_.at(size_t(channel - 1)); }

void DosingDialogWindows::show(int16_t channel, CancelHook onCancel) {
    if (channel < 1 || channel > 4) {
        qCWarning(lcStation) << "no dosing window for channel" << channel;
        return;
    }
    qv3KG& w = window(channel);
    // Set before the window shows and in place of an earlier hook, so a button press reaches the
    // requester of this dose.
    w.setCancelHook(std::move(onCancel));
    w.show(Modality::Modeless);
}

}  // namespace qv
