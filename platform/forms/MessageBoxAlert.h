#pragma once

#include "platform/forms/OperatorAlert.h"

namespace qv {

// Alerts as modal message boxes over the active window. The box runs its
// own event loop: timers and other windows go on while it waits.
class MessageBoxAlert final : public OperatorAlert {
public:
    AlertAnswer alert(const QString& text, AlertButtons buttons = AlertButtons::Ok,
                      const QString& title = QString()) override;
};

}  // namespace qv
