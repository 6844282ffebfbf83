/*
 * Fills three step slots of the tick with lambdas that refer to the unit and hands objects, and
 * builds both objects on the controller's own link.
 */
#include "machine/MotionPlug.h"

#include "machine/MachineSteps.h"
#include "machine/QV09PLC.h"

namespace qv {

void plugMotion(MachineSteps& steps, UnitMotion& units, HandsCoordination& hands) {
    steps.adlc7a = [&units] { return units.poll(); };
    steps.adlc7a2 = [&units] { units.adlc7a2(0); };
    steps.PH6921 = [&hands] { hands.PH6921(); };
}

std::unique_ptr<UnitsAndHands> attachMotion(QV09PLC& plc, MachineTables& tables, const Clock& clock, Timebase& time,
                                            Yielder& yielder, OperatorAlert& alert,
                                            UnitMotion::MessageText messageText) {
    auto parts = std::make_unique<UnitsAndHands>(tables, plc.link(), clock, time, yielder, alert,
                                                 std::move(messageText));
    // Moving the returned unique_ptr leaves the heap object in place, so the references captured
    // here stay valid.
    plugMotion(plc.steps, parts->units, parts->hands);
    return parts;
}

}  // namespace qv
