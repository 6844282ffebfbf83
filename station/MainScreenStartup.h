#pragma once

#include <QByteArray>
#include <cstdint>

namespace qv {

class Clock;
class HiddenController;
class Launcher;
class MainScreenCaptions;
class QV09E;
class Store;
struct MachineTables;

// Start-up of the main screen: the load (data folders, the machine
// controller, the settings the station works with), the first activation
// (the turntables' homing and the rest of the settings), the background
// click and the last-run stamp. It works on the screen's controls, its form
// values and the shared state.
class MainScreenStartup {
public:
    MainScreenStartup(QV09E& screen, MachineTables& tables, Store& store, const Clock& clock, Launcher& launcher,
                      HiddenController& controller, MainScreenCaptions& captions, bool& linked)
        : e_(screen), t_(tables), store_(store), clock_(clock), launcher_(launcher), controller_(controller),
          captions_(captions), linked_(linked) {}

    void Form_Load();
    void Form_Activate();
    void Form_Click();
    // Mode 0: end of run, write the last-run stamp; other: start of run,
    // switch fast stirring on after a long pause.
    void ptiopop(int16_t mode);

private:
    QByteArray settingText(int16_t fileNo, int16_t recNo);
    double settingValue(int16_t fileNo, int16_t recNo, int k);

    QV09E& e_;
    MachineTables& t_;
    Store& store_;
    const Clock& clock_;
    Launcher& launcher_;
    HiddenController& controller_;
    MainScreenCaptions& captions_;
    bool& linked_;
};

}  // namespace qv
