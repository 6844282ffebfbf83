// Missing, short and garbage settings files: every screen loads what it can
// and its Save writes the records it maps, never a crash.
#include "setup/CoefficientEditors.h"
#include "setup/QV09A4.h"
#include "setup/QV09C.h"
#include "setup/QV09I.h"
#include "setup/QV09J.h"
#include "store/SettingsRecordMap.h"
#include "tests/setup/SetupRig.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

class BadFilesTest : public test::SetupRig {};

TEST_F(BadFilesTest, EveryScreenLoadsWhatItCanAndSavesItsRecords) {
    struct Case {
        const char* screen;
        int16_t file;
        // Each screen needs its own unlocking clicks before Command1 index 1 saves, so the case
        // carries them as a function. The cast to a reference throws if the screen shown is of
        // another class than the case expects.
        std::function<void(Form&)> unlockAndSave;
        int16_t recordsAfter;  // at least
    };
    const Case cases[] = {
        {"QV09C", settings::kGeneralFile,
         [](Form& f) {
             auto& h = dynamic_cast<QV09C&>(f);
             h.Label7.click(47);
             h.Command1.click(1);
         },
         48},
        {"QV09A", settings::kStepperFile,
         [](Form& f) {
             auto& e = dynamic_cast<QV09A&>(f);
             e.Label8.click(15);
             e.Label7.click(9);
             e.Command1.click(1);
         },
         160},
        {"QV09A2", settings::kBalanceFile,
         [](Form& f) {
             auto& e = dynamic_cast<QV09A2&>(f);
             e.Label7.click(9);
             e.Command1.click(1);
         },
         10},
        {"QV09A3", settings::kValveFile,
         [](Form& f) {
             auto& e = dynamic_cast<QV09A3&>(f);
             e.Label8.click(12);
             e.Label7.click(9);
             e.Command1.click(1);
         },
         130},
        {"QV09A4", settings::kCupGeometryFile,
         [](Form& f) {
             auto& g = dynamic_cast<QV09A4&>(f);
             g.Label2.click(31);
             g.Command1.click(1);
         },
         128},
        {"QV09I", settings::kWaterGroupFile,
         [](Form& f) {
             auto& w = dynamic_cast<QV09I&>(f);
             w.Label1.click(0);
             w.Command1.click(1);
         },
         20},
    };
    QByteArray garbage;
    // The bytes run 0, 37, 74, 111, 148 and so on. As 37 is odd, no value repeats within 117
    // bytes, so the file holds a zero byte, control characters and bytes above 127.
    for (int i = 0; i < 117; ++i) garbage += char((i * 37) % 256);  // not a whole number of records
    for (const Case& c : cases) {
        // Missing, short and garbage, in that order. Save has rewritten the file by the end of a
        // pass, so the next pass has to prepare it again.
        for (const QByteArray& content : {QByteArray(), QByteArray("7"), garbage}) {
            const QString path = QString::fromLatin1(SettingsDatabase::systemPath(c.file));
            // Only a default-constructed QByteArray is null, which tells "no file" from a file
            // with content. Removing a file that is already absent just returns an error, which is
            // ignored here.
            if (content.isNull())
                std::remove(qPrintable(root.map(path)));
            else
                writeBytes(path, content);
            Form* f = registry.show(QString::fromLatin1(c.screen));
            ASSERT_NE(f, nullptr) << c.screen;
            c.unlockAndSave(*f);
            EXPECT_GE(store.settings.recordCount(c.file), c.recordsAfter) << c.screen << " " << content.size();
            // The next pass is about loading the file it prepares, so the screen must not stay
            // loaded with this one.
            f->unload();
        }
    }
    // Checked once after all 18 passes, six screens with three contents each; a failure prints the
    // last message.
    EXPECT_TRUE(alerts().shown().empty()) << alerts().lastText().toStdString();
}

TEST_F(BadFilesTest, BoxesTakeAnyInputAndSaveItCutTo20) {
    const QString inputs[] = {QStringLiteral("   "), QStringLiteral("abc"), QStringLiteral("-+-"),
                              QString(25, QLatin1Char('8')), QString(200, QLatin1Char('x'))};
    auto& h = show<QV09C>(QStringLiteral("QV09C"));
    h.Label7.click(47);
    for (const QString& in : inputs) {
        // Box index 5 is kept in record 6. Outer blanks go first, then the cut: 25 eights leave 20
        // of them, and three blanks leave an empty field.
        enter(h.Text1, 5, in);
        h.Command1.click(1);
        EXPECT_EQ(record(settings::kGeneralFile, 6), fitField(in.trimmed().toLatin1(), 20)) << in.size();
    }
    auto& j = show<QV09J>(QStringLiteral("QV09J"));
    j.Label1.click(0);
    EXPECT_FALSE(j.Command1[1].enabled()) << "only the label 190 opens";
    // Indexes count from 0, so 189 is label 190.
    j.Label1.click(189);
    for (const QString& in : inputs) {
        enter(j.Text1, 0, in);
        j.Command1.click(1);
        // The same 10 is expected after blanks, letters, signs and 25 digits alike.
        EXPECT_EQ(tables.bottleCalSeconds[1], 10) << in.size();
    }
    EXPECT_TRUE(alerts().shown().empty());
}

}  // namespace
}  // namespace qv
