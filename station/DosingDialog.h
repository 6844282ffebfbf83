#pragma once

#include "platform/forms/Form.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace qv {

class Clock;
class MessageFiles;
class SettingsDatabase;
struct MachineTables;

// What a requester of a dose calls to show the dose's progress window.
class DosingDialogs {
public:
    // Runs when the operator cancels the dose in the window, after the
    // controller has been asked to end it.
    using CancelHook = std::function<void(int16_t channel)>;
    virtual ~DosingDialogs() = default;
    // Shows channel 1..4's window modeless (another channel is ignored).
    virtual void show(int16_t channel, CancelHook onCancel = {}) = 0;
};

// The progress window of one dosing channel (qv3KG1, qv3Kg2, qv3Kg3,
// qv3Kg4): target, tolerance, dispensed, remaining, shots, the valve's
// countdown or the dose's elapsed time, and a bar, refreshed from the
// channel's request row. It closes when the dose ends; either button cancels
// the dose. Its place is kept in settings file 77, one record per channel.
class qv3KG final : public Form {
public:
    static constexpr int16_t kPlaceFile = 77;
    // Message 343 is the balance check's "OK": a button that cancels a dose
    // must not say that, so this one has a text of its own.
    static constexpr int16_t kFirstButtonText = 2343;  // Command1(0)
    static constexpr int16_t kSecondButtonText = 342;  // Command1(1)
    static constexpr int kRefreshMs = 5;
    static constexpr int32_t kWidth = 3800;  // the restore keeps this much on the screen
    static constexpr int32_t kHeight = 2200;
    static constexpr float kBarTargetShare = 0.85f;  // of the bar's width: a full target
    static constexpr float kOverTarget = -1.0f;       // g of remainder below which the bar stops

    qv3KG(WindowManager& windows, int16_t channel, MachineTables& tables, SettingsDatabase& settings,
          MessageFiles& messages, const Clock& clock);

    static QString formName(int16_t channel);
    int16_t channel() const { return n_; }
    // Runs when the operator cancels the dose; kept until the window unloads.
    void setCancelHook(DosingDialogs::CancelHook hook) { onCancel_ = std::move(hook); }

    // Handlers.
    void Form_Load();
    void Timer1_Timer();
    void Command1_Click(int index);
    // Mode 0 restores the window's place from settings file 77 record
    // `record`; any other mode saves it there when the window was moved.
    void GETPUT(int16_t mode, int16_t record);
    void pvbvb();

    // The bar as last drawn: share of the picture's width (0 when the target
    // is no usable amount) and its palette colour.
    float barShare() const { return barShare_; }
    int barColour() const { return barColour_; }

    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};  // fixed headings
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    PictureBoxArray Picture1{*this, QStringLiteral("Picture1")};
    FormTimer Timer1{*this, QStringLiteral("Timer1")};

protected:
    void design() override;

private:
    float& R(int k);
    QString amount(float grams) const;
    void paintBar(QPainter& p);
    void cancel();

    MachineTables& t_;
    SettingsDatabase& settings_;
    MessageFiles& messages_;
    const Clock& clock_;
    const int16_t n_;
    int32_t placedLeft_ = 0;
    int32_t placedTop_ = 0;
    float lastDispensed_ = 0;
    float barShare_ = 0;
    int barColour_ = 12;
    DosingDialogs::CancelHook onCancel_;
};

// The four windows, one per channel, as the requesters show them.
class DosingDialogWindows final : public DosingDialogs {
public:
    DosingDialogWindows(WindowManager& windows, MachineTables& tables, SettingsDatabase& settings,
                        MessageFiles& messages, const Clock& clock);
    ~DosingDialogWindows() override;
    void show(int16_t channel, CancelHook onCancel = {}) override;
    // Channel 1..4's window.
    qv3KG& window(int16_t channel);

private:
    std::array<std::unique_ptr<qv3KG>, 4> windows_;
};

}  // namespace qv
