/*
 * Empties the tables' requests first and only then writes zeros, register by register, until the
 * list is done or the time is up. The tables are therefore emptied even when the link answers
 * nothing.
 */
#include "station/OperatorCommandsIdle.h"

#include "machine/MachineCycle.h"
#include "machine/PlcLink.h"
#include "plc/RegisterMap.h"
#include "platform/Logging.h"
#include "platform/serial/Timebase.h"
#include "store/MachineTables.h"
#include "store/SequenceCells.h"

#include <functional>
#include <vector>

namespace qv {

int sendMachineIdle(PlcLink& link, MachineTables& t, Timebase& time, int boundMs) {
    // Widened to 64 bits before the multiplication: 1000 ms gives 1,000,000,000 ns, while a 32-bit
    // product would overflow from 2148 ms on.
    const qint64 deadline = time.nowNs() + qint64(boundMs) * 1'000'000;
    for (int ch = 1; ch <= 4; ++ch) t.doseCell(ch, dose::kFlag) = 0;
    for (int i = 1; i <= MachineCycle::kOutputs; ++i) {
        t.outputTimers[i] = 0;
        t.outputTimers[MachineCycle::kOutputs + i] = 0;
    }
    t.plcAuxMailbox[plcAux::kStation1Pause] = code::kEmptyCell;
    t.plcAuxMailbox[plcAux::kStation2Pause] = code::kEmptyCell;
    t.plcWriteMailbox[plcWord::kCommand] = code::kEmptyCell;

    std::vector<int16_t> registers;
    // Dosing valves of the four heads, then the stations' water valves.
    for (int output : {1, 2, 5, 6, 9, 10}) registers.push_back(reg::outputOnTime(output));
    registers.push_back(reg::kPauseStation1);
    registers.push_back(reg::kPauseStation2);
    registers.push_back(reg::kCommandWord);
    for (int output = 1; output <= MachineCycle::kOutputs; ++output)
        if (output != 1 && output != 2 && output != 5 && output != 6 && output != 9 && output != 10)
            registers.push_back(reg::outputOnTime(output));

    // Sent after a quit request too, which the link otherwise refuses.
    PlcLink::FinalWrites last(link);
    int answered = 0;
    // The time is checked before each write, so a write already begun can end after the deadline,
    // and a bound of 0 sends nothing. An unanswered write is not repeated; the loop goes on to the
    // next register.
    for (int16_t r : registers) {
        if (time.nowNs() >= deadline) {
            qCWarning(lcStation) << "idle words: time is up after" << answered << "of" << registers.size() << "writes";
            break;
        }
        if (link.write(r, {0})) ++answered;
    }
    return answered;
}

}  // namespace qv
