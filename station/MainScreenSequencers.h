#pragma once

#include "station/StationSequencer.h"

#include <cstdint>
#include <memory>

namespace qv {

class Clock;
class QV09E;
class Store;
struct MachineTables;

// The main screen's side of the station sequencers: the controls they see,
// one sequencer per station made when first asked for, what they call of the
// other station work, and the main loop's calls into them. A stand-in
// sequencer plugged into the screen (tests) takes the place of both.
class MainScreenSequencers {
public:
    MainScreenSequencers(QV09E& screen, MachineTables& tables, Store& store, const Clock& clock);
    ~MainScreenSequencers();

    StationSequencer& sequencer(int station);
    void DDCCWC(int16_t station);
    // A stopped station still books the dose that was running at the stop.
    void bookStoppedDose(int station);
    // For a station's stop: whether a dose is still posted, and closing its
    // valves. A stand-in sequencer has no doses of its own.
    bool hasPostedDose(int16_t station);
    void stopValves(int16_t station);

private:
    class View;
    void plugServices(SequencerServices& seq);

    QV09E& e_;
    MachineTables& t_;
    Store& store_;
    const Clock& clock_;
    std::unique_ptr<View> view_;
    std::unique_ptr<StationSequencer> sequencers_[2];
    // The browser modes a held pass saved.
    int16_t heldDeleteMode_ = 0;
    int16_t heldClearMode_ = 0;
};

}  // namespace qv
