/*
 * Supplies a form that logs its events, so that tests can check which handler ran, for which index
 * and in what order. The constructor attaches the handlers, while design() makes the controls
 * again on each load, so changes to a control are lost on unload but the log and the switches
 * stay. Tests steer the handlers through overwrite, digitsOnly and duringTick.
 */
#pragma once

#include "platform/forms/Form.h"
#include "platform/forms/KeyCodes.h"
#include "platform/forms/RecordingWindowManager.h"

#include <QPainter>
#include <QStringList>

namespace qv::test {

// A screen with every kind of array, logging each handler call as
// "<handler> <index>".
class SampleForm final : public Form {
public:
    explicit SampleForm(WindowManager& wm, const QString& name = QStringLiteral("QV09X")) : Form(wm, name) {
        onLoad([this] { log << "Form_Load"; });
        onActivate([this] { log << "Form_Activate"; });
        onUnload([this] { log << "Form_Unload"; });
        onClick([this] { log << "Form_Click"; });
        Label1.onClick([this](int i) { log << QStringLiteral("Label1_Click %1").arg(i); });
        Command1.onClick([this](int i) { log << QStringLiteral("Command1_Click %1").arg(i); });
        Picture1.onClick([this](int i) { log << QStringLiteral("Picture1_Click %1").arg(i); });
        Text1.onGotFocus([this](int i) { log << QStringLiteral("Text1_GotFocus %1").arg(i); });
        Text1.onLostFocus([this](int i) { log << QStringLiteral("Text1_LostFocus %1").arg(i); });
        Text1.onChange([this](int i) { log << QStringLiteral("Text1_Change %1").arg(i); });
        // The key comes by reference: the box types what the handler leaves in it, and 0 swallows
        // the stroke. The log line is written first and so holds the code as it arrived.
        Text1.onKeyPress([this](int i, int& key) {
            log << QStringLiteral("Text1_KeyPress %1 %2").arg(i).arg(key);
            if (key == key::Enter && Text1.contains(i + 1)) Text1[i + 1].setFocus();
            // With one character selected at the caret, the typed one replaces it. At the end of
            // the text nothing is left to select, so typing appends.
            if (overwrite) Text1[i].setSelLength(1);
            // Codes below Space pass through, which keeps Backspace and Enter working in
            // digits-only mode.
            if (digitsOnly && key >= key::Space && (key < '0' || key > '9')) key = 0;
        });
        Text1.onKeyDown([this](int i, int& keyCode, int) {
            if (keyCode == key::Up && i > 0) Text1[i - 1].setFocus();
        });
        Picture1.onPaint([this](int i, QPainter& p) {
            // Horizontal scale of the painter as handed over, kept so that a test can check that
            // drawing is in twips.
            paintScale = p.transform().m11();
            p.fillRect(QRect(0, 0, 1500, Picture1[i].scaleHeight()), Colour(14).toQColor());
        });
        Timer1.onTimer([this] {
            log << QStringLiteral("Timer1_Timer");
            if (duringTick) duringTick();
        });
    }

    LabelArray Label1{*this, QStringLiteral("Label1")};
    TextBoxArray Text1{*this, QStringLiteral("Text1")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    PictureBoxArray Picture1{*this, QStringLiteral("Picture1")};
    FormTimer Timer1{*this, QStringLiteral("Timer1"), 10};
    FormTimer Timer2{*this, QStringLiteral("Timer2")};

    QStringList log;
    bool overwrite = false;
    bool digitsOnly = false;
    double paintScale = 0;
    std::function<void()> duringTick;
    int keptAcrossUnload = 0;  // a form value, not a control

protected:
    void design() override {
        setCaption(QStringLiteral("sample"));
        // Sizes are in twips, 15 to a pixel in the view: 9000 by 6000 gives a window of 600 by 400
        // pixels.
        setGeometry(0, 0, 9000, 6000);
        setBackColor(0);
        Label1.create(0, ControlSpec::at(150, 150, 1500, 300).withCaption(QStringLiteral("zero")));
        Label1.create(5, ControlSpec::at(150, 600, 1500, 300).withCaption(QStringLiteral("five")).withBack(3));
        Label1.create(46, ControlSpec::at(150, 1050, 3000, 450).withCaption(QStringLiteral("banner")).withBack(12));
        for (int i = 0; i < 3; ++i) Text1.create(i, ControlSpec::at(150 + i * 1650, 1800, 1500, 375));
        Command1.createRange(0, 2, [](int i) {
            return ControlSpec::at(150 + i * 1650, 2400, 1500, 450).withCaption(QStringLiteral("B%1").arg(i));
        });
        Picture1.create(0, ControlSpec::at(150, 3150, 6000, 450).withBack(0));
    }
};

}  // namespace qv::test
