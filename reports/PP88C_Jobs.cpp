#include "reports/PP88C.h"

// The label screen's print-job slots, job log and cumulative line file
// choice. Not built yet: the handlers do nothing.

namespace qv {

void PP88C::Label4_Click(int) {}
void PP88C::Label5_Click(int) {}
void PP88C::Label6_Click(int) {}
void PP88C::Label9_Click(int) {}
void PP88C::Label10_Click(int) {}
void PP88C::Command2_Click(int) {}
void PP88C::Timer2_Timer() {}
void PP88C::clearSlots() {}
void PP88C::startLabelProgram() {}
void PP88C::loggedJobEntryClick(int) {}
void PP88C::showLineFileChoice() {}
void PP88C::showNewestLogPage() {}
void PP88C::code(float& price) { price = 0; }

}  // namespace qv
