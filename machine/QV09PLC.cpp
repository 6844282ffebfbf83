/*
 * Loads the settings, opens the serial link to the PLC and enables the cycle timer. Form_Load runs
 * the parts in order, and choosePort leaves the opened port number, or 0, in link_.plcBuffer[0],
 * which then decides whether the timer interval is set. The port comes from the override, from the
 * settings or from a scan, and attemptPort makes every attempt. Most parts run inside step(), so
 * that one failing read or write does not end the load. An override and the simulator flag must be
 * set before Form_Load to have an effect on it.
 */
#include "machine/QV09PLC.h"

#include "plc/RegisterMap.h"

#include "platform/Logging.h"
#include "platform/Values.h"
#include "platform/serial/SerialPort.h"
#include "store/MachineTables.h"
#include "store/SettingsDatabase.h"
#include "store/SettingsRecordMap.h"

#include <QRegularExpression>
#include <exception>

namespace qv {

namespace {

// Runs one step of the load; a failing step is logged and skipped.
template <typename F>
bool step(const char* what, F&& f) {
    // Only exceptions derived from std::exception are turned into false here; anything else leaves
    // the load.
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcMachine) << "controller load:" << what << "failed:" << e.what();
        return false;
    }
}

}  // namespace

QV09PLC::QV09PLC(MachineTables& tables, SettingsDatabase& settings, SerialPort& port, const Clock& clock,
                 Yielder& yielder, Timebase& pause, std::function<void()> loadMachineSettings)
    : t_(tables),
      settings_(settings),
      loadMachineSettings_(std::move(loadMachineSettings)),
      link_(port, clock, yielder, pause),
      cycle_(tables, link_, clock, yielder, steps) {}

void QV09PLC::Form_Load() {
    // Without the settings there is nothing safe to run the machine with.
    if (loadMachineSettings_ && !step("settings load", loadMachineSettings_)) return;

    step("open time step", [&] {
        float v = float(settings_.readValue(settings::kGeneralFile, settings::general::kOpenTimeStep, 6));
        // Zero is replaced before the limits apply, so 0 gives 0.005 while 0.001 is raised to
        // 0.003 and 0.02 is cut to 0.015.
        if (v == 0) v = 0.005f;
        if (v < 0.003f) v = 0.003f;
        if (v > 0.015f) v = 0.015f;
        dosingTimeStep = v;
    });

    choosePort();
    if (link_.plcBuffer[0] > 0) Timer1.interval = kCycleIntervalMs;

    step("stop poll setting", [&] {
        cycle_.stopPollSetting = toInt16(settings_.readValue(settings::kGeneralFile, settings::general::kStopValue, 3));
    });
    // Any value other than 1 makes UnitMotion write the hand handshake before a hand move in hands
    // mode, so the start value must not be 1.
    t_.plcStatusD310 = -9;
    step("handshake write", [&] { link_.write(reg::kHandHandshake, {1}); });
}

void QV09PLC::choosePort() {
    link_.plcBuffer[0] = 0;
    if (portOverride_) {
        // The operator named this port: no other is tried in its place.
        if (attemptPort(*portOverride_)) {
            link_.plcBuffer[0] = *portOverride_;
        } else {
            qCWarning(lcMachine).noquote()
                << QStringLiteral("the port given on the command line, COM%1, did not open: the machine cycle does not run")
                       .arg(*portOverride_);
        }
        return;
    }
    int16_t p = 0;
    if (!step("port setting", [&] {
            // A setting that cannot be read counts as 0, which leads to the scan, not to a machine
            // without a link.
            p = toInt16(settings_.readValue(settings::kGeneralFile, settings::general::kSerialPort, 2));
        }))
        p = 0;
    // A negative setting switches the link off on purpose, so it must return before the scan
    // below.
    if (p < 0) {
        qCInfo(lcMachine) << "port setting" << p << ": no PLC link, the machine cycle does not run";
        return;
    }
    if (p > 0) {
        link_.plcBuffer[0] = p;
        if (!attemptPort(p)) link_.plcBuffer[0] = 0;
    }
    if (link_.plcBuffer[0] == 0) {
        // The scan runs downwards and stops at the first success: with COM3 and COM7 both free,
        // COM7 is taken.
        for (int16_t n = kFirstScannedPort; n >= 1; --n) {
            if (attemptPort(n)) {
                link_.plcBuffer[0] = n;
                break;
            }
        }
    }
    if (link_.plcBuffer[0] == 0) qCWarning(lcMachine) << "no serial port opened: the machine cycle does not run";
}

// One attempt, logged once: the reason when it fails, the link when it opens.
bool QV09PLC::attemptPort(int16_t n) {
    QString why;
    bool ok = false;
    // An exception from open leaves ok false, so it counts as a port that did not open.
    step("port attempt", [&] { ok = link_.port().open(n, &why); });
    if (!ok) {
        // The port of the settings is tried again in the scan; its failure is told once.
        if (failedPorts_.insert(n).second)
            qCInfo(lcMachine).noquote() << "port not opened:" << (why.isEmpty() ? QStringLiteral("COM%1").arg(n) : why);
        return false;
    }
    if (simulated_)
        qCInfo(lcMachine) << "PLC link on the built-in simulator";
    else
        qCInfo(lcMachine).noquote() << QStringLiteral("PLC link on COM%1").arg(n);
    return true;
}

QString QV09PLC::linkName() const {
    const int16_t n = portInUse();
    if (n <= 0) return {};
    return simulated_ ? QStringLiteral("the built-in simulator") : QStringLiteral("COM%1").arg(n);
}

std::optional<int16_t> comPortOption(const QString& option) {
    static const QRegularExpression com(QStringLiteral("^COM([0-9]{1,3})$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(option.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const int n = m.captured(1).toInt();
    // The pattern admits three digits, so the range is checked here: "com7" gives 7, "COM0" and
    // "COM256" give nothing.
    if (n < 1 || n > 255) return std::nullopt;
    return int16_t(n);
}

}  // namespace qv
