#pragma once

#include <QtGlobal>

namespace qv {

class PlcLink;
class Timebase;
struct MachineTables;

// On the way out of the program: the valve outputs, the station words and
// the command word are sent their idle value 0 straight over the link, the
// dosing valves first, and the tables' requests for them are emptied so that
// the machine cycle sends nothing else. Stops starting writes once
// `boundMs` have passed on `time`. Returns the writes that the PLC answered.
int sendMachineIdle(PlcLink& link, MachineTables& tables, Timebase& time, int boundMs = 1000);

}  // namespace qv
