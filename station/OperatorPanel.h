#pragma once

#include "platform/forms/Colour.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace qv {

class MessageFiles;
struct MachineTables;
struct StationState;

// The main screen's controls and window that the operator panel reaches.
// Indexes the form did not create are ignored by the view.
class OperatorPanelView {
public:
    enum class Array { Label1, Label4, Label6, Label8, Label9, Label18, Label19, Command1, Command2 };

    virtual ~OperatorPanelView() = default;
    virtual void setCaption(Array a, int index, const QString& text) = 0;
    virtual void setBackColor(Array a, int index, Colour c) = 0;
    virtual void setLeft(Array a, int index, int32_t left) = 0;
    virtual bool enabled(Array a, int index) const = 0;
    virtual void setEnabled(Array a, int index, bool on) = 0;

    // Bottle boxes Text1(0..28).
    virtual QString boxText(int box) const = 0;
    virtual void setBoxText(int box, const QString& text) = 0;
    virtual void setBoxSelection(int box, int start, int length) = 0;
    virtual int boxCaret(int box) const = 0;
    virtual void focusBox(int box) = 0;

    // The problem-list timer Timer2 (0 stops it).
    virtual void setProblemTimerInterval(int ms) = 0;
    virtual void setScreenBackColor(Colour c) = 0;
    // Width and left edge of the main screen, in twips.
    virtual void placeScreen(int32_t width, int32_t left) = 0;
    virtual int32_t desktopWidth() const = 0;

    // Another screen by form name, shown modeless; false (and reported) when
    // it is not there.
    virtual bool showScreen(const QString& name) = 0;
    // Its width in twips, 0 when it is not there.
    virtual int32_t screenWidth(const QString& name) = 0;
    // A short message the operator closes.
    virtual void tell(const QString& text) = 0;
    virtual void endProgram() = 0;
};

// Work of other concerns that the panel runs; each is skipped while not set,
// except where said.
struct OperatorPanelCalls {
    std::function<void()> prints1;                 // store list
    std::function<void(int16_t)> PRINT55;          // grey shading of the cup grid
    std::function<void(int)> Command1_Click;       // TO 1 / TO 2 in delete mode
    std::function<void(int)> Command2_Click;       // turntable home
    std::function<void(int16_t)> printbbs;         // bottle list view
    std::function<void()> pvbvb;                   // captions in pendingLanguage
    std::function<void(int16_t, int16_t, int16_t)> prererer;  // anomaly banner
    // The END command's confirmation and safe stop of the machine, without
    // its clean-up; false when the operator keeps the program. Without it the
    // hidden end is refused while a station runs or a dose is posted.
    std::function<bool()> stopMachineForEnd;
};

// Form values of the main screen the panel reads and switches.
struct OperatorPanelValues {
    int16_t& pendingLanguage;
    const int16_t& screenLanguage;
    int16_t& supervisorStarted;
    int16_t& editedChannelBox;
};

// Status labels that are also switches (station and supervisor pause, side
// exclusions, water, queue order, requeue, auto-fill limit), the serial lists,
// the Y jog, the banners, the language button, the openings of the side
// screens, and the editing rules of the bottle boxes.
class OperatorPanel {
public:
    static constexpr int16_t kMsgByTime = 113;
    static constexpr int16_t kMsgBySlot = 1566;
    static constexpr int16_t kMsgJogRefused = 2782;
    static constexpr int16_t kMsgEndRefused = 2783;

    static constexpr int kLastBox = 28;
    static constexpr int kLastHeadBox = 3;
    static constexpr int kQueuePanelOn = 40;
    static constexpr int32_t kHiddenLeft = -20000;
    static constexpr int32_t kScreenWidthWithPanel = 13560;

    OperatorPanel(StationState& state, MachineTables& tables, MessageFiles& messages, OperatorPanelValues values,
                  OperatorPanelView& view);

    OperatorPanelCalls calls;

    void Label1_Click(int i);
    void Label2_Click(int i);
    void Label6_Click(int i);
    void Label8_Click(int i);
    void Label9_Click(int i);
    void Label18_Click(int i);
    void Label19_Click(int i);

    void Text1_GotFocus(int i);
    void Text1_KeyDown(int i, int& keyCode);
    void Text1_KeyPress(int i, int& key);
    void Text1_LostFocus(int i);

    // Why a Y jog is not allowed now; empty when it is.
    QString yJogRefusal() const;

private:
    void stationPause(int station);
    void supervisorPause();
    void serialList(int station);
    void yJog(bool forward);
    void promptBanner();
    void hiddenEnd();
    bool stationBusy() const;
    QString text(int16_t number, const char* fallback) const;

    StationState& s_;
    MachineTables& t_;
    MessageFiles& messages_;
    OperatorPanelValues v_;
    OperatorPanelView& view_;
};

}  // namespace qv
