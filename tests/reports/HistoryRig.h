#pragma once

#include "reports/PrintJobSlots.h"
#include "reports/PrintingHooks.h"
#include "reports/ReportScreens.h"
#include "reports/ReportServices.h"
#include "reports/namenn.h"
#include "reports/pp88.h"
#include "store/IngredientDatabase.h"
#include "store/MonthHistory.h"
#include "tests/setup/SetupRig.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <initializer_list>
#include <vector>

namespace qv::test {

// The browser's printing to PDF files in a folder, and what it was asked.
class RecordingHooks final : public PrintingHooks {
public:
    explicit RecordingHooks(const QString& pdfFolder) : PrintingHooks({QString(), pdfFolder}) {}
    void printRecordPage(pp88& s, int32_t record, const QByteArray& monthKey) override {
        pages.push_back(record);
        PrintingHooks::printRecordPage(s, record, monthKey);
    }
    void printHistoryReport(pp88& s, const HistoryReportRequest& r) override {
        reports.push_back(r);
        PrintingHooks::printHistoryReport(s, r);
    }
    std::vector<int32_t> pages;
    std::vector<HistoryReportRequest> reports;
};

// A print job of line records of a month.
inline PrintJobRecord job(const QByteArray& month, std::initializer_list<int32_t> numbers) {
    PrintJobRecord r;
    r.monthKey = month;
    int i = 1;
    for (int32_t n : numbers) r.lineRecordNumber(i++) = n;
    return r;
}
// The line record numbers of a slot's job; none for an empty slot.
inline std::vector<int32_t> slotNumbers(PrintJobSlots& jobs, int slot) {
    const auto j = jobs.slotJob(slot);
    if (!j) return {};
    return {j->lineRecordNumbers.begin(), j->lineRecordNumbers.end()};
}
// Numbers as a job holds them: padded with zeros to its 15 entries.
inline std::vector<int32_t> upTo15(std::vector<int32_t> v) {
    v.resize(15, 0);
    return v;
}

// One line of a fixture record.
struct Line {
    QByteArray code{};
    double amount = 0;    // dispensed, % or g/l
    float nominal = 0;
    float target = 0;     // grams
    float dispensed = 0;  // grams
    int16_t bottle = 0;
    char unit = '%';
    char kind = 'D';
};

struct Recipe {
    QByteArray code = "R";
    QByteArray technician{};
    int day = 14;
    std::vector<Line> lines{};
    QByteArray fabricWeight = "10.00";
    QByteArray totalBath = "0200.00";
};

// The history screens on a temporary data root; fixture months are written
// through the month history accessor (the clock's date is stamped), the
// ingredient database as its file.
class HistoryRig : public SetupRig {
protected:
    HistoryRig() { registerReportScreens(registry, wm, reports); }

    static constexpr const char* kMonth = "2603";  // the fake clock's month

    void add(const Recipe& r, const char* month = kMonth) {
        const QDate date(2000 + QByteArray(month).left(2).toInt(), QByteArray(month).mid(2).toInt(), r.day);
        clock.set(QDateTime(date, QTime(10, 30)));
        LineRecord& line = writer.lineBuffer;
        line = LineRecord();
        writer.nominalAmountsBuffer = NominalAmountsRecord();
        writer.weighResultsBuffer = WeighResultsRecord();
        line.code = r.code;
        line.technician = r.technician;
        line.fabricWeight = r.fabricWeight;
        line.totalBath = r.totalBath;
        for (size_t i = 0; i < r.lines.size(); ++i) {
            const Line& l = r.lines[i];
            line.ingredientCodes[i] = l.code;
            line.amounts[i] = formatPicture(l.amount, "0000.00000");
            line.bottles[i] = l.bottle;
            line.units[qsizetype(i)] = l.unit;
            line.kinds[qsizetype(i)] = l.kind;
            writer.nominalAmountsBuffer.amounts[i] = l.nominal;
            writer.weighResultsBuffer.targetGramsX100[i] = l.target * 100;
            writer.weighResultsBuffer.dispensedGramsX100[i] = l.dispensed * 100;
        }
        int32_t rec = 0;
        writer.accessMonthHistory(MonthHistory::kWrite, rec, month);
        if (rec <= 0) throw std::runtime_error("fixture record not written");
        clock.set(QDateTime(QDate(2026, 3, 14), QTime(9, 0)));
    }
    void addCodes(int n, const QByteArray& prefix = "R") {
        for (int i = 1; i <= n; ++i) add({.code = prefix + QByteArray::number(i)});
    }

    struct Ingredient {
        QByteArray code{};
        float concentration = 1;
        int16_t bottle = 0;
        QByteArray unit = "%";
        QByteArray kind = "D";
        QByteArray longName{};
        QByteArray price{};
    };
    void ingredients(const std::vector<Ingredient>& list) {
        QByteArray all;
        for (const Ingredient& i : list) {
            IngredientRecord r;
            r.setName(i.code);
            r.setKind(i.kind);
            r.setUnit(i.unit);
            r.setLongName(i.longName);
            r.setUnitPrice(i.price);
            r.setPair(1, i.concentration, i.bottle);
            all += r.bytes;
        }
        writeBytes(IngredientDatabase::systemPath(), all);
    }

    // The browser shown and activated for the first time (this month's list).
    pp88& browser() {
        pp88& s = show<pp88>(QStringLiteral("pp88"));
        finish(s);
        return s;
    }
    template <class Screen>
    static void finish(Screen& s) {
        s.scans().runToEnd();
    }
    // Captions of list rows first..last.
    static std::vector<QString> column(const LabelArray& a, int first, int last) {
        std::vector<QString> out;
        for (int i = first; i <= last; ++i) out.push_back(a[i].caption());
        return out;
    }
    static std::vector<QString> hits(pp88& s) {
        std::vector<QString> out;
        for (int i = 0; i < kSearchHits; ++i)
            if (!s.Label15[i].caption().isEmpty()) out.push_back(s.Label15[i].caption());
        return out;
    }

    // The PDF files printed, oldest first.
    QStringList pdfFiles() const {
        QStringList files = QDir(pdfDir.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name);
        for (QString& f : files) f = QDir(pdfDir.path()).filePath(f);
        return files;
    }

    QTemporaryDir pdfDir;
    RecordingHooks hooks{pdfDir.path()};
    HistoryHandBack handBack;
    ReportServices reports{services, handBack, hooks};
    MonthHistory writer{root, clock, tables};
};

}  // namespace qv::test
