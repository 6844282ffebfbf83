/*
 * Tries a control as label, command button and text box in turn to read or set its visible text; a
 * null pointer fails each cast, so it ends like an unsupported kind.
 */
#include "station/ControlText.h"

#include "platform/forms/Control.h"

namespace qv {

QString controlText(const Control* c) {
    if (auto* l = dynamic_cast<const Label*>(c)) return l->caption();
    if (auto* b = dynamic_cast<const CommandButton*>(c)) return b->caption();
    if (auto* t = dynamic_cast<const TextBox*>(c)) return t->text();
    return QString();
}

void setControlText(Control* c, const QString& text) {
    if (auto* l = dynamic_cast<Label*>(c))
        l->setCaption(text);
    else if (auto* b = dynamic_cast<CommandButton*>(c))
        b->setCaption(text);
    else if (auto* t = dynamic_cast<TextBox*>(c))
        t->setText(text);
}

}  // namespace qv
