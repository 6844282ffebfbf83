/*
 * Makes screens by name when first asked for and keeps them for later calls. show() gets its form
 * from screen(), which looks among those made before it turns to the factory. A standard exception
 * on the way ends as a log line, an alert and nullptr, so callers must test the result.
 */
#include "platform/forms/ScreenRegistry.h"

#include "platform/forms/Form.h"
#include "platform/forms/FormLog.h"
#include "platform/forms/OperatorAlert.h"

#include <exception>

namespace qv {

ScreenRegistry::ScreenRegistry(WindowManager& windows) : windows_(windows) {}

ScreenRegistry::~ScreenRegistry() {
    // Screens go in reverse order of making, while their window manager still stands.
    screens_.clear();
}

// A second factory under the same name replaces the first, but a screen already made stays in use.
void ScreenRegistry::add(const QString& name, Factory factory) { factories_[name] = std::move(factory); }

bool ScreenRegistry::contains(const QString& name) const { return factories_.count(name) > 0; }

Form* ScreenRegistry::existing(const QString& name) const {
    auto it = screens_.find(name);
    return it == screens_.end() ? nullptr : it->second.get();
}

Form* ScreenRegistry::screen(const QString& name) {
    if (Form* f = existing(name)) return f;
    auto it = factories_.find(name);
    if (it == factories_.end() || !it->second) {
        report(QStringLiteral("The screen %1 is not available in this version of the program.").arg(name));
        return nullptr;
    }
    try {
        std::unique_ptr<Form> made = it->second();
        // Thrown inside the try, so an empty result is logged and reported like a factory that
        // failed.
        if (!made) throw std::runtime_error("the factory made nothing");
        Form* f = made.get();
        screens_[name] = std::move(made);
        return f;
    } catch (const std::exception& e) {
        qCWarning(lcForms) << "screen" << name << "not made:" << e.what();
        report(QStringLiteral("The screen %1 could not be opened.").arg(name));
        return nullptr;
    }
}

Form* ScreenRegistry::show(const QString& name, Modality modality) {
    Form* f = screen(name);
    if (!f) return nullptr;
    try {
        f->show(modality);
        return f;
    } catch (const std::exception& e) {
        qCWarning(lcForms) << "screen" << name << "failed to open:" << e.what();
    }
    // A load that failed half-way leaves nothing loaded behind, so the next
    // Show loads afresh.
    try {
        // Only a form that never became visible is unloaded. The object stays in screens_ either
        // way, and a failure here is just logged, so the operator still gets the alert below.
        if (f->isLoaded() && !f->isVisible()) f->unload();
    } catch (const std::exception& e) {
        qCWarning(lcForms) << "screen" << name << "not unloaded:" << e.what();
    }
    report(QStringLiteral("The screen %1 could not be opened.").arg(name));
    return nullptr;
}

void ScreenRegistry::report(const QString& text) {
    // Logged before the alert, which may wait for the operator.
    qCWarning(lcForms).noquote() << text;
    windows_.alerts().alert(text);
}

}  // namespace qv
