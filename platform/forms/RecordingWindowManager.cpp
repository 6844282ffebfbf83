/*
 * Keeps the requests as records and imitates activation between forms. show() goes through
 * activate(), which moves the form to the end of order_; hide() and unloaded() go through drop(),
 * which hands activation on, while forget() drops without doing so.
 */
#include "platform/forms/RecordingWindowManager.h"

#include "platform/forms/Form.h"

namespace qv {

void RecordingWindowManager::loaded(Form& form) { records_.push_back({Event::Load, form.name()}); }

void RecordingWindowManager::show(Form& form, Modality modality) {
    records_.push_back({Event::Show, form.name(), modality});
    activate(form);
}

void RecordingWindowManager::hide(Form& form) {
    records_.push_back({Event::Hide, form.name()});
    drop(form, true);
}

void RecordingWindowManager::unloaded(Form& form) {
    records_.push_back({Event::Unload, form.name()});
    drop(form, true);
}

void RecordingWindowManager::forget(Form& form) { drop(form, false); }

void RecordingWindowManager::drop(Form& form, bool reactivate) {
    order_.erase(std::remove(order_.begin(), order_.end(), &form), order_.end());
    if (active_ != &form) return;
    active_ = nullptr;
    if (!reactivate) return;
    // With A, B and C activated in turn, hiding C activates B, or A if B is not visible.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        if ((*it)->isVisible()) {
            activate(**it);
            return;
        }
}

void RecordingWindowManager::activate(Form& form) {
    if (active_ == &form || !form.isVisible()) return;
    // State is complete before activated() runs, since that handler may show or hide forms and
    // come back here.
    active_ = &form;
    order_.erase(std::remove(order_.begin(), order_.end(), &form), order_.end());
    order_.push_back(&form);
    form.activated();
}

std::vector<Modality> RecordingWindowManager::showsOf(const QString& form) const {
    std::vector<Modality> out;
    for (const Record& r : records_)
        if (r.event == Event::Show && r.form == form) out.push_back(r.modality);
    return out;
}

}  // namespace qv
