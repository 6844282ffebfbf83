/*
 * Translates the operator panel's requests into calls on the main screen's controls, timer and
 * window. Controls are named by array and index, the bottle boxes by number and other screens by
 * form name. The screen is given at construction, while the registry arrives later through
 * useScreens; until then just the screens that the main screen owns can be opened.
 */
#pragma once

#include "station/OperatorPanel.h"

namespace qv {

class ControlArrayBase;
class QV09E;
class ScreenRegistry;

// The main screen's labels, buttons, bottle boxes and window as the operator
// panel sees them; other screens through the screen registry.
class MainScreenOperatorPanelView final : public OperatorPanelView {
public:
    explicit MainScreenOperatorPanelView(QV09E& screen) : e_(screen) {}

    // Keeps the address and takes no ownership, so the registry must outlive this view or be
    // replaced by another call.
    void useScreens(ScreenRegistry& screens) { screens_ = &screens; }

    void setCaption(Array a, int index, const QString& text) override;
    void setBackColor(Array a, int index, Colour c) override;
    void setLeft(Array a, int index, int32_t left) override;
    bool enabled(Array a, int index) const override;
    void setEnabled(Array a, int index, bool on) override;
    QString boxText(int box) const override;
    void setBoxText(int box, const QString& text) override;
    void setBoxSelection(int box, int start, int length) override;
    int boxCaret(int box) const override;
    void focusBox(int box) override;
    void setProblemTimerInterval(int ms) override;
    void setScreenBackColor(Colour c) override;
    void placeScreen(int32_t width, int32_t left) override;
    int32_t desktopWidth() const override;
    bool showScreen(const QString& name) override;
    int32_t screenWidth(const QString& name) override;
    void tell(const QString& text) override;
    void endProgram() override;

private:
    ControlArrayBase& array(Array a) const;

    QV09E& e_;
    // Null until useScreens is called; showScreen and screenWidth test it before use.
    ScreenRegistry* screens_ = nullptr;
};

}  // namespace qv
