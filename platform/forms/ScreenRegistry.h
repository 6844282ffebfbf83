#pragma once

#include "platform/forms/WindowManager.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace qv {

class Form;

// The screens of the program by form name, so that a screen opens another
// without knowing its class. Each screen exists once: it is made by its
// factory on first use and kept; a Show of a loaded screen brings it to the
// front without loading it again. A name with no factory is reported to the
// operator and logged, never a crash.
//
// The registry must go before the window manager its screens use.
class ScreenRegistry {
public:
    using Factory = std::function<std::unique_ptr<Form>()>;

    explicit ScreenRegistry(WindowManager& windows);
    ScreenRegistry(const ScreenRegistry&) = delete;
    ScreenRegistry& operator=(const ScreenRegistry&) = delete;
    ~ScreenRegistry();

    // Registers the factory of a form; a name given again replaces the
    // factory (a screen already made stays).
    void add(const QString& name, Factory factory);
    bool contains(const QString& name) const;

    // The screen of that name, made on first use; nullptr when no factory
    // has that name (reported) or the factory failed (reported).
    Form* screen(const QString& name);
    // The screen if it was made already, without making it.
    Form* existing(const QString& name) const;

    // Shows the screen (loading it when it is not loaded). Returns the screen,
    // or nullptr when it is not there; a modal show returns once it closes.
    Form* show(const QString& name, Modality modality = Modality::Modeless);

    WindowManager& windows() const { return windows_; }

private:
    void report(const QString& text);

    WindowManager& windows_;
    std::map<QString, Factory> factories_;
    std::map<QString, std::unique_ptr<Form>> screens_;
};

}  // namespace qv
