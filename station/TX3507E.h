#pragma once

#include "platform/TextCodec.h"
#include "platform/forms/Form.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace qv {

class Clock;
class IngredientDatabase;
class MessageFiles;
class RecipeStore;
class SettingsDatabase;
class Yielder;
struct MachineTables;

// What the recipe status pop-up works with.
struct RecipeStatusServices {
    MachineTables& tables;
    RecipeStore& recipes;
    IngredientDatabase& ingredients;
    SettingsDatabase& settings;
    MessageFiles& messages;
    const Clock& clock;
    Yielder& yielder;
    // Record number (1..4608) of the recipe to show, 0 = nothing; the browser
    // posts it and the pop-up sets it back to 0 once it has read the recipe.
    int32_t& statusRecipeNumber;
    // The store the browser shows: 1 the main store, otherwise the waiting store.
    std::function<int16_t()> activeStore;
};

// The recipe status pop-up: a recipe's lines with bottle, target grams,
// result and dispensed amount, its header values, the total grams and the
// water still to add. It closes itself 12 s after the last recipe shown
// unless the operator pins it with a click on a Label2 item; each recipe
// posted while it is open replaces the contents.
class TX3507E final : public Form {
public:
    static constexpr int kLines = 15;
    static constexpr float kOpenSeconds = 12;
    static constexpr int16_t kCaptionText = 661;
    static constexpr int16_t kFirstHeadingText = 662;  // 662..667
    static constexpr int16_t kCloseText = 668;
    static constexpr float kExactWithin = 0.025f;  // g: the result shows the gram difference
    static constexpr float kPercentWithin = 2;     // %: the result shows the per-cent difference
    static constexpr float kNoWater = -9999;

    TX3507E(WindowManager& windows, const RecipeStatusServices& services);

    void Form_Load();
    void Form_Activate();
    void Timer1_Timer();
    void Command1_Click(int index);
    void Label2_Click(int index);
    void pvbvb();
    void printa();

    float popupShownAt = 0;
    int16_t popupPinned = 0;
    int16_t popupFabricOff = 0;

    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    LabelArray Label5{*this, QStringLiteral("Label5")};
    LabelArray Label6{*this, QStringLiteral("Label6")};
    LabelArray Label7{*this, QStringLiteral("Label7")};
    LabelArray Label8{*this, QStringLiteral("Label8")};
    LabelArray Label9{*this, QStringLiteral("Label9")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};
    FormTimer Timer1{*this, QStringLiteral("Timer1")};

protected:
    void design() override;

private:
    // Fills line i (0..14); returns the target grams it adds to the sum.
    float showLine(int i);
    QString text(const QByteArray& field) const;

    RecipeStatusServices s_;
};

}  // namespace qv
