#pragma once

#include <QString>

namespace qv {

class Control;

// What a view of the main screen shows as a control's text: a label's or a
// button's caption, a text box's text; empty for no control or another kind.
QString controlText(const Control* c);
// Sets that text; does nothing for no control or another kind.
void setControlText(Control* c, const QString& text);

}  // namespace qv
