#pragma once

#include "platform/forms/MessageBoxAlert.h"
#include "platform/forms/WindowManager.h"

#include <QPointer>
#include <QTimer>
#include <memory>
#include <unordered_map>
#include <vector>

class QEventLoop;

namespace qv {

class FormView;

// The program's window manager: one FormView per shown form, QTimers for
// the timers of every loaded form (shown or not), message boxes, and the
// form's activate handler when its window becomes active after another
// form's (coming back from another program is no activation).
class QtWindowManager final : public WindowManager {
public:
    QtWindowManager() = default;
    ~QtWindowManager() override;

    void loaded(Form& form) override;
    void show(Form& form, Modality modality) override;
    void hide(Form& form) override;
    void unloaded(Form& form) override;
    void forget(Form& form) override;

    QSize screenSize() const override;
    OperatorAlert& alerts() override { return alerts_; }
    void endProgram() override;

    // The view of a shown form, nullptr when it has none.
    FormView* viewOf(const Form& form) const;

private:
    struct Window {
        QPointer<FormView> view;
        std::vector<std::unique_ptr<QTimer>> timers;
        QEventLoop* modalLoop = nullptr;
    };
    void attachTimers(Form& form, Window& w);
    void dropTimers(Form& form, Window& w, bool formAlive);
    // Closes the form's window and drops its timers; formAlive is false when the form object is going away.
    void closeWindow(Form& form, bool formAlive);
    void viewActivated(Form& form);

    std::unordered_map<const Form*, Window> windows_;
    MessageBoxAlert alerts_;
    Form* active_ = nullptr;
};

}  // namespace qv
