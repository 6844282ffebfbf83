/*
 * Answers an alert without a window: records it, runs the hook, and only then picks an answer, so
 * the hook can still queue one with answerNext().
 */
#include "platform/forms/OperatorAlert.h"

namespace qv {

AlertAnswer RecordingAlert::alert(const QString& text, AlertButtons buttons, const QString& title) {
    shown_.push_back({text, buttons, title});
    if (whileShown_) whileShown_(shown_.back());
    if (!answers_.empty()) {
        const AlertAnswer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    return buttons == AlertButtons::Ok || buttons == AlertButtons::OkCancel ? AlertAnswer::Ok : AlertAnswer::Yes;
}

}  // namespace qv
