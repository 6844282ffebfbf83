// The queue order switch Label19(8): stations take their cup slots by queue
// time (1) or in slot order (0).
#include "station/QV09E.h"

#include "store/Store.h"

namespace qv {

void QV09E::Label19_Click(int index) {
    if (index != 8) {
        if (later.Label19_Click) later.Label19_Click(index);
        return;
    }
    state.queueOrder[0] = int16_t(state.queueOrder[0] + 1);
    if (state.queueOrder[0] > 1) state.queueOrder[0] = 0;
    Label19[8].setCaption(store_.messages.message(state.queueOrder[0] == 1 ? 113 : 1566));
}

}  // namespace qv
