#pragma once

#include <cstdint>

namespace qv {

class Clock;
class MainScreenCaptions;
class MainScreenSequencers;
class QV09E;
class Store;
class Yielder;
struct MachineTables;

// The main screen's 10 ms main loop (Timer1): the machine's state on the
// screen, the minute map, the scheduled balance check, the bottle dates, the
// recipe entry's answer, the station sequencers and the bottle supervisor,
// and the channels' readings. It works on the screen's controls, its form
// values and the shared state.
class MainScreenLoop {
public:
    MainScreenLoop(QV09E& screen, MachineTables& tables, Store& store, const Clock& clock, Yielder& yielder,
                   MainScreenCaptions& captions, MainScreenSequencers& sequencers, const bool& linked)
        : e_(screen), t_(tables), store_(store), clock_(clock), yielder_(yielder), captions_(captions),
          sequencers_(sequencers), linked_(linked) {}

    void Timer1_Timer();

private:
    bool stationRuns(int station) const;
    void balanceCheckScheduler(float t);
    void pollRecipeEntry(float t);
    void showChannel(int h);

    QV09E& e_;
    MachineTables& t_;
    Store& store_;
    const Clock& clock_;
    Yielder& yielder_;
    MainScreenCaptions& captions_;
    MainScreenSequencers& sequencers_;
    const bool& linked_;
    bool balanceCheckMissingLogged_ = false;
};

}  // namespace qv
