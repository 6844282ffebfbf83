/*
 * Carries requests that name a control by array and index over to the main screen. It keeps no
 * copy of captions, colours or enabled states, so what it reads is what the screen shows at that
 * moment.
 */
#pragma once

#include "station/OperatorCommandsView.h"

namespace qv {

class ControlArrayBase;
class QV09E;

// The main screen's controls as the operator commands and the cup slot
// filling see them.
class MainScreenCommandsView final : public OperatorCommandsView {
public:
    explicit MainScreenCommandsView(QV09E& e) : e_(e) {}

    QString caption(Array a, int index) const override;
    void setCaption(Array a, int index, const QString& text) override;
    void setBackColor(Array a, int index, Colour colour) override;
    void setForeColor(Array a, int index, Colour colour) override;
    void setLeft(Array a, int index, int32_t left) override;
    bool enabled(Array a, int index) const override;
    void setEnabled(Array a, int index, bool on) override;
    void setWindowColour(Colour colour) override;
    void setMainLoopInterval(int ms) override;
    bool linked() const override;
    void boxLeft(int index) override;
    void tell(const QString& text) override;
    bool confirm(const QString& text) override;
    void endProgram() override;

private:
    // Const because finding an array leaves this view unchanged; the array it returns can still be
    // written to.
    ControlArrayBase& array(Array a) const;

    // Borrowed, so the screen has to outlive this view.
    QV09E& e_;
};

}  // namespace qv
