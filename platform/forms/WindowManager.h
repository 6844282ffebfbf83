#pragma once

#include <QSize>

namespace qv {

class Form;
class OperatorAlert;

enum class Modality { Modeless, Modal };

// What a form needs of the desktop: showing and hiding windows, activation,
// the screen size, message boxes, ending the program. The program uses
// QtWindowManager; logic tests use RecordingWindowManager and need no widget.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    // The form has loaded its controls (its load handler runs next); its
    // timers may tick from now on.
    virtual void loaded(Form& form) = 0;
    // Shows a loaded form and makes it the active window. Modal: returns
    // once the form is hidden or unloaded (at once in tests).
    virtual void show(Form& form, Modality modality) = 0;
    virtual void hide(Form& form) = 0;
    virtual void unloaded(Form& form) = 0;
    // The form object goes away.
    virtual void forget(Form& form) = 0;

    // Width and height of the screen in twips.
    virtual QSize screenSize() const = 0;
    virtual OperatorAlert& alerts() = 0;
    // Ends the program: every window closes, the event loop returns.
    virtual void endProgram() = 0;
};

}  // namespace qv
