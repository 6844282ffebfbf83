/*
 * Creates both parts on the heap, so the raw pointer captured by the two step callbacks stays
 * valid when the returned unique_ptr is moved.
 */
#include "machine/BalancesAndDosing.h"

#include "machine/QV09PLC.h"

namespace qv {

std::unique_ptr<BalancesAndDosing> attachBalancesAndDosing(QV09PLC& plc, MachineTables& tables, const Clock& clock) {
    auto parts = std::make_unique<BalancesAndDosing>(tables, plc.link(), clock, plc.dosingTimeStep);
    BalancesAndDosing* p = parts.get();
    plc.steps.get888 = [p] { p->balances.get888(); };
    plc.steps.z9bbb = [p](int16_t ch) { p->dosing.z9bbb(ch); };
    return parts;
}

}  // namespace qv
