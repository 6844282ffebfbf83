#pragma once

#include "platform/forms/Colour.h"

#include <QString>
#include <cstdint>

namespace qv {

// The controls of the main screen that the operator commands and the cup
// slot filling read and write, addressed by array and index.
class OperatorCommandsView {
public:
    enum class Array { Command1, Command2, Label1, Label4, Label5, Label8, Label9, Label12, Label18, Label19, Text1 };

    virtual ~OperatorCommandsView() = default;

    virtual QString caption(Array a, int index) const = 0;  // a text box's text for Text1
    virtual void setCaption(Array a, int index, const QString& text) = 0;
    virtual void setBackColor(Array a, int index, Colour colour) = 0;
    virtual void setForeColor(Array a, int index, Colour colour) = 0;
    virtual void setLeft(Array a, int index, int32_t left) = 0;
    virtual bool enabled(Array a, int index) const = 0;
    virtual void setEnabled(Array a, int index, bool on) = 0;

    virtual void setWindowColour(Colour colour) = 0;
    // Stops (0) or restarts the main loop's timer.
    virtual void setMainLoopInterval(int ms) = 0;
    // Whether the machine controller has a link to the PLC.
    virtual bool linked() const = 0;
    // Runs the lost-focus handler of bottle box Text1(index).
    virtual void boxLeft(int index) = 0;

    // A message box with OK; the call returns when the operator closed it.
    virtual void tell(const QString& text) = 0;
    // A message box with Yes and No; true for Yes.
    virtual bool confirm(const QString& text) = 0;
    // Ends the program: every window closes.
    virtual void endProgram() = 0;
};

}  // namespace qv
