#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

namespace qv {

enum class AlertButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class AlertAnswer { Ok, Cancel, Yes, No };

// A message box the operator must answer. The call returns the answer; in
// the program it waits (modal) while timers and other windows keep running.
class OperatorAlert {
public:
    virtual ~OperatorAlert() = default;
    virtual AlertAnswer alert(const QString& text, AlertButtons buttons = AlertButtons::Ok,
                              const QString& title = QString()) = 0;
};

// For tests: records each alert and answers at once, with the answers set by
// answerNext() in order, else with the first button (OK or Yes).
class RecordingAlert final : public OperatorAlert {
public:
    struct Shown {
        QString text;
        AlertButtons buttons;
        QString title;
    };

    AlertAnswer alert(const QString& text, AlertButtons buttons = AlertButtons::Ok,
                      const QString& title = QString()) override;

    void answerNext(AlertAnswer a) { answers_.push_back(a); }
    // Runs while an alert is "open", before it is answered: what the program
    // would do meanwhile (timer ticks of other screens, ...).
    void whileShown(std::function<void(const Shown&)> f) { whileShown_ = std::move(f); }

    const std::vector<Shown>& shown() const { return shown_; }
    QString lastText() const { return shown_.empty() ? QString() : shown_.back().text; }
    void clear() { shown_.clear(); }

private:
    std::vector<Shown> shown_;
    std::deque<AlertAnswer> answers_;
    std::function<void(const Shown&)> whileShown_;
};

}  // namespace qv
