#pragma once

#include "machine/HandsCoordination.h"
#include "machine/UnitMotion.h"

#include <memory>

namespace qv {

class QV09PLC;
struct MachineSteps;

// The unit motion and hands coordination of one controller screen.
struct UnitsAndHands {
    UnitsAndHands(MachineTables& tables, PlcLink& link, const Clock& clock, Timebase& time, Yielder& yielder,
                  OperatorAlert& alert, UnitMotion::MessageText messageText)
        : units(tables, link, clock, time, yielder, alert, std::move(messageText)),
          hands(tables, link, clock, time, yielder, alert) {}

    UnitMotion units;
    HandsCoordination hands;
};

// Puts the unit poll (adlc7a), the reference runs (adlc7a2) and the hands
// coordination (PH6921) into the tick. Both objects must outlive the ticks.
void plugMotion(MachineSteps& steps, UnitMotion& units, HandsCoordination& hands);

// The same for the controller `plc`, on its link: `time` paces the pauses
// after move commands, `alert` shows the message boxes that hold the tick and
// `messageText` gives message texts by number. The returned object holds
// their state and must outlive the controller's ticks.
std::unique_ptr<UnitsAndHands> attachMotion(QV09PLC& plc, MachineTables& tables, const Clock& clock, Timebase& time,
                                            Yielder& yielder, OperatorAlert& alert,
                                            UnitMotion::MessageText messageText);

}  // namespace qv
