#pragma once

#include <QString>
#include <cstdint>

namespace qv {

class Clock;
class MessageFiles;
class Yielder;
struct MachineTables;

// The main screen's controls that the prompt banner reaches.
class PromptBannerView {
public:
    virtual ~PromptBannerView() = default;
    virtual void setBannerCaption(const QString& text) = 0;
    virtual void setBannerBack(int colour) = 0;
    virtual void moveBanner(int32_t left, int32_t top) = 0;
    // Moves the banner out of sight.
    virtual void hideBanner() = 0;
    virtual int32_t bannerWidth() const = 0;
    virtual int32_t screenWidth() const = 0;
    virtual int32_t screenHeight() const = 0;
    // Stops the banner's timer (Timer3).
    virtual void stopBannerTimer() = 0;
};

// Timer3: shows the prompt that alarmRequest asks for, blinks it and asks the
// PLC for its signal pattern until the operator dismisses it.
class PromptBanner {
public:
    static constexpr int kState = 0, kCode = 1, kBlinkStart = 2;  // cells of alarmRequest
    static constexpr float kRequested = 1, kShown = 99, kDismissed = 88;
    static constexpr float kBlinkPeriod = 2;  // s
    static constexpr float kSignal = 1;
    // Code 7 has a text of its own: message 792 is also the settings hub's
    // caption of the empty bottle weight, and one number holds one text.
    static constexpr int16_t kArrivalRetriesText = 2792;  // code 7
    static constexpr int16_t kPlcWarningText = 781;      // code 8
    static constexpr int32_t kLeftOffset = 1700;
    static constexpr int32_t kBottomOffset = 3000;

    PromptBanner(MachineTables& tables, MessageFiles& messages, const Clock& clock, Yielder& yielder,
                 PromptBannerView& view);
    void Timer3_Timer();
    // The banner's text for a prompt code.
    QString promptText(int code);

private:
    MachineTables& t_;
    MessageFiles& messages_;
    const Clock& clock_;
    Yielder& yielder_;
    PromptBannerView& view_;
};

}  // namespace qv
