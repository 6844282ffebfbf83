// The handlers and procedures of the main screen whose work comes with later
// work on the station and the setup screens. Each passes its call on to the
// handler plugged into `later`, and does nothing while none is.
#include "station/QV09E.h"

namespace qv {

void QV09E::dctoBBTT(int16_t unused) {
    if (later.dctoBBTT) later.dctoBBTT(unused);
}

}  // namespace qv
