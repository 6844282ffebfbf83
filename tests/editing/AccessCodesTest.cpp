/*
 * Checks access codes from the hash line up to the configuration file, and the registry that
 * creates and shows screens. Lines from hash() go straight to verify(), then into a Config that
 * AccessCodes reads, and last through the hash command and an ini file on disk. The command gets
 * memory streams in place of the console, so its output can be compared. The registry tests count
 * factory calls and loads to tell a reused form from a new one.
 */
#include "platform/Config.h"
#include "platform/forms/Form.h"
#include "platform/forms/RecordingWindowManager.h"
#include "platform/forms/ScreenRegistry.h"
#include "editing/AccessCodes.h"

#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace qv {
namespace {

// The same code gives a different line each time, so comparing two lines says nothing about
// whether their codes match. One character missing or doubled at the end is enough for verify() to
// refuse.
TEST(AccessCodesTest, AHashLineIsSaltedAndVerifiesOnlyItsCode) {
    const QByteArray a = AccessCodes::hash(QStringLiteral("1234567890*"), 100);
    const QByteArray b = AccessCodes::hash(QStringLiteral("1234567890*"), 100);
    EXPECT_TRUE(a.startsWith("pbkdf2-sha256$100$"));
    EXPECT_NE(a, b) << "each hash has its own salt";
    EXPECT_FALSE(a.contains("1234567890")) << "the code is not in the line";
    EXPECT_TRUE(AccessCodes::verify(a, QStringLiteral("1234567890*")));
    EXPECT_TRUE(AccessCodes::verify(b, QStringLiteral("1234567890*")));
    EXPECT_FALSE(AccessCodes::verify(a, QStringLiteral("1234567890")));
    EXPECT_FALSE(AccessCodes::verify(a, QStringLiteral("1234567890**")));
    EXPECT_EQ(AccessCodes::hash(QStringLiteral("x")).split('$').at(1), QByteArray::number(AccessCodes::kIterations));
}

// The typed code is the right one for the good line, so a refusal can only come from the line's
// form. The bare 1 equals the typed code and still must not open. The entries after it each spoil
// one part and keep the rest: the scheme name, a count of 0 or 99999999, the third field, or a
// last field cut short or left out.
TEST(AccessCodesTest, MalformedLinesOpenNothing) {
    const QByteArray good = AccessCodes::hash(QStringLiteral("1"), 10);
    const QList<QByteArray> parts = good.split('$');
    const QByteArray bad[] = {
        "",
        "1",
        "sha256$10$" + parts[2] + "$" + parts[3],
        "pbkdf2-sha256$0$" + parts[2] + "$" + parts[3],
        "pbkdf2-sha256$99999999$" + parts[2] + "$" + parts[3],
        "pbkdf2-sha256$10$zz$" + parts[3],
        "pbkdf2-sha256$10$" + parts[2] + "$" + parts[3].left(10),
        "pbkdf2-sha256$10$" + parts[2],
    };
    for (const QByteArray& line : bad) EXPECT_FALSE(AccessCodes::verify(line, QStringLiteral("1"))) << line.constData();
}

// Settings ignores blanks around the typed code, while BalanceSecond compares it exactly, so a
// trailing blank opens the first and not the second. Coordinates has no line in this
// configuration, and an empty entry must not match that.
TEST(AccessCodesTest, EachCodeKeepsItsComparisonRule) {
    Config config;
    config.setValue(QStringLiteral("access/settingsCode"), QString::fromLatin1(AccessCodes::hash(QStringLiteral("1234567890*"), 10)));
    config.setValue(QStringLiteral("access/balanceCoefficientCode"),
                    QString::fromLatin1(AccessCodes::hash(QStringLiteral("98765432101"), 10)));
    // A value that is no hash line counts as not configured. Typing the same text does not open
    // it, as plain text is not compared.
    config.setValue(QStringLiteral("access/calibrationCode"), QStringLiteral("not a hash"));
    const AccessCodes codes(config);
    struct Case {
        AccessCode code;
        const char* typed;
        bool opens;
    };
    const Case cases[] = {
        {AccessCode::Settings, "1234567890*", true},
        {AccessCode::Settings, "1234567890* ", true},
        {AccessCode::Settings, " 1234567890*", true},
        {AccessCode::Settings, "1234567890", false},
        {AccessCode::Settings, "", false},
        {AccessCode::BalanceSecond, "98765432101", true},
        {AccessCode::BalanceSecond, "98765432101 ", false},
        {AccessCode::BalanceSecond, " 98765432101", false},
        {AccessCode::BalanceSecond, "1234567890*", false},
        {AccessCode::Calibration, "not a hash", false},
        {AccessCode::Coordinates, "", false},
        {AccessCode::Coordinates, "1234567890", false},
    };
    for (const Case& c : cases) EXPECT_EQ(codes.opens(c.code, QString::fromLatin1(c.typed)), c.opens) << int(c.code) << " '" << c.typed << "'";
    EXPECT_TRUE(codes.configured(AccessCode::Settings));
    EXPECT_FALSE(codes.configured(AccessCode::Calibration));
    EXPECT_FALSE(codes.configured(AccessCode::Coordinates));
}

TEST(AccessCodesTest, TheConfigurationFileKeepsTheLineAsPrinted) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("qv09.ini"));
    // What --hash-code prints, pasted into the [access] section.
    QByteArray printed(4096, '\0');
    // Eleven characters and the line feed make 12 bytes; the terminating null stays out of the
    // stream.
    FILE* in = fmemopen(const_cast<char*>("1234567890*\n"), 12, "r");
    FILE* out = fmemopen(printed.data(), size_t(printed.size()), "w");
    FILE* err = std::tmpfile();
    ASSERT_EQ(runHashCodeCommand({QStringLiteral("qv09"), QStringLiteral("--hash-code")}, in, out, err), 0);
    std::fclose(in);
    // Closing flushes the stream into the buffer, so printed can be relied on only after this.
    std::fclose(out);
    std::fclose(err);
    const QByteArray line = printed.left(printed.indexOf('\n'));
    EXPECT_TRUE(line.startsWith("settingsCode=pbkdf2-sha256$600000$")) << line.constData();
    {
        // f closes at the end of this block, which puts the text on disk before Config reads the
        // file.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[access]\n" + line + "\n");
    }
    const Config config(ini);
    const AccessCodes codes(config);
    EXPECT_TRUE(codes.opens(AccessCode::Settings, QStringLiteral("1234567890*")));
    EXPECT_FALSE(codes.opens(AccessCode::Settings, QStringLiteral("1234567899*")));
}

// The status is -1 when the option is absent, 0 when a line was printed, and 2 for a blank code or
// an unknown name. Input ending in CR LF and input without a line end are both taken.
TEST(AccessCodesTest, TheHashCommandReadsOneCodeAndKnowsTheCodeNames) {
    struct Case {
        QStringList args;
        const char* input;
        int status;
        // An empty prefix matches any output, so the cases with status -1 or 2 are checked by
        // status alone.
        const char* prefix;
    };
    const Case cases[] = {
        {{QStringLiteral("qv09")}, "1\n", -1, ""},
        {{QStringLiteral("qv09"), QStringLiteral("--hash-code"), QStringLiteral("balance")}, "98765432101\r\n", 0,
         "balanceCoefficientCode=pbkdf2-sha256$"},
        {{QStringLiteral("qv09"), QStringLiteral("--hash-code"), QStringLiteral("coordinates")}, "1234567890", 0,
         "coordinatesCode=pbkdf2-sha256$"},
        {{QStringLiteral("qv09"), QStringLiteral("--hash-code"), QStringLiteral("calibration")}, "   \n", 2, ""},
        {{QStringLiteral("qv09"), QStringLiteral("--hash-code"), QStringLiteral("door")}, "1\n", 2, ""},
    };
    for (const Case& c : cases) {
        QByteArray input(c.input);
        QByteArray printed(4096, '\0');
        FILE* in = fmemopen(input.data(), size_t(std::max<qsizetype>(input.size(), 1)), "r");
        FILE* out = fmemopen(printed.data(), size_t(printed.size()), "w");
        FILE* err = std::tmpfile();
        EXPECT_EQ(runHashCodeCommand(c.args, in, out, err), c.status) << c.args.join(' ').toStdString();
        std::fclose(in);
        std::fclose(out);
        std::fclose(err);
        // Rebuilding from constData() stops at the first null byte and so drops the unused rest of
        // the buffer.
        EXPECT_TRUE(QByteArray(printed.constData()).startsWith(c.prefix)) << printed.constData();
    }
}

// ---- Screen registry -----------------------------------------------------

class Named final : public Form {
public:
    // Keeps a reference to the counter, which must therefore outlive the form; the test declares
    // it before the registry.
    Named(WindowManager& wm, const QString& name, int& loads) : Form(wm, name) {
        onLoad([&loads] { ++loads; });
    }
};

// The factory runs on the first show and the same form is handed back on the second. After
// unload() the next show loads again, which takes loads from 1 to 2.
TEST(ScreenRegistryTest, OneInstancePerNameAndAMissingOneReported) {
    RecordingWindowManager wm;
    int loads = 0, made = 0;
    ScreenRegistry registry(wm);
    registry.add(QStringLiteral("QV09C"), [&] {
        ++made;
        return std::make_unique<Named>(wm, QStringLiteral("QV09C"), loads);
    });
    Form* first = registry.show(QStringLiteral("QV09C"));
    Form* second = registry.show(QStringLiteral("QV09C"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(loads, 1) << "a second show brings it to the front without loading";
    EXPECT_EQ(wm.showsOf(QStringLiteral("QV09C")).size(), 2u);
    first->unload();
    registry.show(QStringLiteral("QV09C"), Modality::Modal);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(wm.showsOf(QStringLiteral("QV09C")).back(), Modality::Modal);

    // No factory was added for this name: show() returns null, and asking for the screen leaves no
    // instance behind.
    EXPECT_EQ(registry.show(QStringLiteral("QV09G")), nullptr);
    EXPECT_TRUE(wm.recordedAlerts().lastText().contains(QStringLiteral("QV09G"))) << "the operator is told";
    EXPECT_EQ(registry.existing(QStringLiteral("QV09G")), nullptr);
}

// The exception from the load handler stays inside show(), which turns it into one alert and a
// null result. The form is kept but not loaded, so a later show can try the load again.
TEST(ScreenRegistryTest, AScreenWhoseLoadFailsIsReportedAndLeftUnloaded) {
    RecordingWindowManager wm;
    ScreenRegistry registry(wm);
    bool fail = true;
    registry.add(QStringLiteral("QV09X"), [&] {
        auto f = std::make_unique<Form>(wm, QStringLiteral("QV09X"));
        f->onLoad([&fail] {
            if (fail) throw std::runtime_error("disk gone");
        });
        return f;
    });
    EXPECT_EQ(registry.show(QStringLiteral("QV09X")), nullptr);
    EXPECT_EQ(wm.recordedAlerts().shown().size(), 1u);
    ASSERT_NE(registry.existing(QStringLiteral("QV09X")), nullptr);
    EXPECT_FALSE(registry.existing(QStringLiteral("QV09X"))->isLoaded());
    fail = false;
    EXPECT_NE(registry.show(QStringLiteral("QV09X")), nullptr);
}

}  // namespace
}  // namespace qv
