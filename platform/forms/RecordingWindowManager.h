#pragma once

#include "platform/forms/OperatorAlert.h"
#include "platform/forms/WindowManager.h"

#include <QSize>
#include <QString>
#include <algorithm>
#include <vector>

namespace qv {

// For logic tests: no widget, no event loop. Records what the forms ask
// for; a modal show returns at once (the form stays shown). As on the
// desktop, a show makes the form the active one, running its activate
// handler when another form (or none) was active, and when the active form
// is hidden or unloaded the form active before it becomes active again.
class RecordingWindowManager final : public WindowManager {
public:
    enum class Event { Load, Show, Hide, Unload };
    struct Record {
        Event event;
        QString form;
        Modality modality = Modality::Modeless;  // of a show
        bool operator==(const Record&) const = default;
    };

    void loaded(Form& form) override;
    void show(Form& form, Modality modality) override;
    void hide(Form& form) override;
    void unloaded(Form& form) override;
    void forget(Form& form) override;

    QSize screenSize() const override { return screen_; }
    void setScreenSize(QSize twips) { screen_ = twips; }
    OperatorAlert& alerts() override { return alerts_; }
    RecordingAlert& recordedAlerts() { return alerts_; }
    void endProgram() override { ++endRequests_; }
    int endRequests() const { return endRequests_; }

    // The operator brings form to the front (its activate handler runs when
    // it was not the active form already).
    void activate(Form& form);
    Form* activeForm() const { return active_; }

    const std::vector<Record>& records() const { return records_; }
    // Shows of the form with that name, in order.
    std::vector<Modality> showsOf(const QString& form) const;
    void clearRecords() { records_.clear(); }

private:
    std::vector<Record> records_;
    RecordingAlert alerts_;
    QSize screen_{19200, 15360};  // 1280 x 1024 pixels
    void drop(Form& form, bool reactivate);

    Form* active_ = nullptr;
    std::vector<Form*> order_;  // least recently active first
    int endRequests_ = 0;
};

}  // namespace qv
