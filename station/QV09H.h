#pragma once

#include "platform/forms/Form.h"

#include <QString>
#include <cstdint>

namespace qv {

class AnomalyLog;
class Clock;
class DataRoot;
class TextCodec;
class Yielder;
struct AnomalyRecord;

// The anomaly log viewer: the current year's out-of-tolerance doses, 64 to a
// page in two halves of 32 rows, newest first, with paging, a switch of the
// last two columns between deviation and balance readings, and "Del", which
// after the operator confirms keeps the year's log as its ".old" copy and
// starts it empty. Its captions are fixed texts.
class QV09H final : public Form {
public:
    static constexpr int kRows = 64;
    static constexpr int kHalf = 32;
    static constexpr int kCellsPerRow = 7;
    enum Button { kEnd = 0, kOlder = 1, kNewer = 2, kNewest = 3, kDelete = 4 };
    enum Request : int16_t { kNewestPage = 0, kOlderPage = 1, kNewerPage = 2 };

    // recordText: the code page of the ingredient codes in the log.
    QV09H(WindowManager& windows, AnomalyLog& log, const DataRoot& root, const Clock& clock, Yielder& yielder,
          const TextCodec& recordText);

    void Form_Load();
    void Form_Activate();
    void Command1_Click(int index);
    void Label1_Click(int index);
    // Fills the page: 0 the newest, 1 older records, 2 newer records.
    void akk(int16_t request);

    int16_t anomalyViewReadings = 0;

    LabelArray Label1{*this, QStringLiteral("Label1")};
    LabelArray Label2{*this, QStringLiteral("Label2")};
    LabelArray Label3{*this, QStringLiteral("Label3")};
    LabelArray Label8{*this, QStringLiteral("Label8")};
    ButtonArray Command1{*this, QStringLiteral("Command1")};

protected:
    void design() override;

private:
    void showRecord(int row, int32_t recNo, int64_t logBytes);
    void deleteLog();
    int32_t recordCount();
    QString logPath() const;

    AnomalyLog& log_;
    const DataRoot& root_;
    const Clock& clock_;
    Yielder& yielder_;
    const TextCodec& recordText_;
};

}  // namespace qv
