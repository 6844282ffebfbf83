#pragma once

#include "platform/forms/Form.h"

namespace qv {

struct MachineTables;

// The position list: number, X, Y, Z1, Z2 and station-2 bottle of all 190
// positions as the shared tables hold them (not the file), filled once at
// load. Five blocks of 40 rows side by side.
class XXYYZZ final : public Form {
public:
    XXYYZZ(WindowManager& windows, const MachineTables& tables);

    static constexpr int kPositions = 190;
    static constexpr int kRowsPerBlock = 40;

    void Form_Load();
    void Command1_Click(int index);

    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label4{*this, QStringLiteral("Label4")};
    LabelArray Label5{*this, QStringLiteral("Label5")};
    LabelArray Label6{*this, QStringLiteral("Label6")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};

protected:
    void design() override;

private:
    const MachineTables& tables_;
};

}  // namespace qv
