/*
 * Puts forms on the screen as Qt windows and drives their timers. Each form has one entry in
 * windows_, made by loaded() or show() and erased by closeWindow(), holding its view, its QTimers
 * and, during a modal show, the event loop that show() waits in. Hiding or closing the form quits
 * that loop, which lets show() return. active_ remembers the last form activated, so that its
 * handler runs only on a change.
 */
#include "platform/forms/QtWindowManager.h"

#include "platform/QuitOnSignal.h"
#include "platform/forms/Form.h"
#include "platform/forms/FormView.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

namespace qv {

QtWindowManager::~QtWindowManager() {
    // The watchers hold raw QTimer pointers, so they are cleared below before the entries go; the
    // forms still listed must be alive here.
    for (auto& [form, w] : windows_) {
        if (w.view) {
            w.view->detach();
            delete w.view.data();
        }
        for (auto& t : w.timers) t->stop();
    }
    for (auto& [form, w] : windows_)
        for (FormTimer* t : const_cast<Form*>(form)->timers()) t->setWatcher(nullptr);
}

void QtWindowManager::loaded(Form& form) {
    Window& w = windows_[&form];
    if (w.timers.empty()) attachTimers(form, w);
}

void QtWindowManager::attachTimers(Form& form, Window& w) {
    for (FormTimer* t : form.timers()) {
        auto q = std::make_unique<QTimer>();
        QTimer* qt = q.get();
        QObject::connect(qt, &QTimer::timeout, qt, [&form, t] { form.deliver([t] { t->fire(); }); });
        auto sync = [qt, t] {
            // Runs at each change of the form's timer. An active QTimer with the right interval is
            // left alone, because start() would begin the interval again and put off the tick.
            if (!t->armed()) {
                qt->stop();
            } else if (!qt->isActive() || qt->interval() != t->interval()) {
                qt->setTimerType(t->interval() <= 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
                qt->start(t->interval());
            }
        };
        t->setWatcher(sync);
        sync();
        w.timers.push_back(std::move(q));
    }
}

void QtWindowManager::dropTimers(Form& form, Window& w, bool formAlive) {
    // A form being destroyed is not asked for its timers.
    if (formAlive)
        for (FormTimer* t : form.timers()) t->setWatcher(nullptr);
    // A timer may be dropped from inside its own tick.
    for (auto& t : w.timers) {
        t->stop();
        t->disconnect();
        // Released first, or clear() would delete the timer at once, perhaps while its own timeout
        // is running.
        t.release()->deleteLater();
    }
    w.timers.clear();
}

void QtWindowManager::show(Form& form, Modality modality) {
    Window& w = windows_[&form];
    if (w.timers.empty()) attachTimers(form, w);
    if (!w.view) {
        w.view = new FormView(form);
        w.view->setActivationHandler([this, &form](bool active) {
            if (active)
                viewActivated(form);
            else if (active_ == &form)
                active_ = nullptr;  // its next activation is one again, as after another program's window
        });
    }
    FormView* v = w.view;
    v->flush();
    const Qt::WindowModality wanted = modality == Modality::Modal ? Qt::ApplicationModal : Qt::NonModal;
    // Qt ignores a change of modality on a visible window, so it is hidden first.
    if (v->windowModality() != wanted) {
        if (v->isVisible()) v->hide();
        v->setWindowModality(wanted);
    }
    v->show();
    v->applyWindowGeometry();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) v->raise();  // it cannot there, and says so
    v->activateWindow();
    if (modality != Modality::Modal) return;
    QEventLoop loop;
    w.modalLoop = &loop;
    loop.exec();
    // The entry is looked up again because the form may have been unloaded during the loop,
    // leaving w dangling.
    if (auto it = windows_.find(&form); it != windows_.end() && it->second.modalLoop == &loop)
        it->second.modalLoop = nullptr;
}

void QtWindowManager::hide(Form& form) {
    auto it = windows_.find(&form);
    if (it == windows_.end()) return;
    if (active_ == &form) active_ = nullptr;
    if (it->second.view) it->second.view->hide();
    if (it->second.modalLoop) it->second.modalLoop->quit();
}

void QtWindowManager::unloaded(Form& form) { closeWindow(form, true); }

void QtWindowManager::forget(Form& form) { closeWindow(form, false); }

void QtWindowManager::closeWindow(Form& form, bool formIsAlive) {
    auto it = windows_.find(&form);
    if (it == windows_.end()) return;
    if (active_ == &form) active_ = nullptr;
    Window& w = it->second;
    if (w.view) {
        // deleteLater() keeps the view until an event loop runs, possibly after the form is gone,
        // so it must let go of the form now.
        w.view->detach();
        w.view->hide();
        w.view->deleteLater();
    }
    if (w.modalLoop) w.modalLoop->quit();
    dropTimers(form, w, formIsAlive);
    windows_.erase(it);
}

void QtWindowManager::viewActivated(Form& form) {
    if (active_ == &form) return;
    // Set before the handler runs, so a repeated activation of this form meanwhile does nothing.
    active_ = &form;
    form.deliver([&form] { form.activated(); });
}

QSize QtWindowManager::screenSize() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    const QSize px = s ? s->geometry().size() : QSize(1280, 1024);
    // In twips: 1280 x 1024 pixels give 19200 x 15360.
    return px * FormView::twipsPerPixel;
}

// Noted first, so that the machine link's waits give way to it.
void QtWindowManager::endProgram() { requestQuit(); }

FormView* QtWindowManager::viewOf(const Form& form) const {
    auto it = windows_.find(&form);
    return it == windows_.end() ? nullptr : it->second.view.data();
}

}  // namespace qv
