// The handlers and procedures of the main screen whose work comes with later
// work on the station and the setup screens. Each passes its call on to the
// handler plugged into `later`, and does nothing while none is.
#include "station/QV09E.h"

#include "station/BottlePanel.h"

namespace qv {

void QV09E::Label1_Click(int index) {
    if (later.Label1_Click) later.Label1_Click(index);
}

void QV09E::Label18_Click(int index) {
    // The bottle list's view selectors are the bottle panel's.
    if (index == 8 || index == 9) return bottlePanel().selectView(index);
    if (later.Label18_Click) later.Label18_Click(index);
}

void QV09E::Text1_LostFocus(int index) {
    if (later.Text1_LostFocus) later.Text1_LostFocus(index);
}

}  // namespace qv
