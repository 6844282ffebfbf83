/*
 * Checks the message files, one per language, that hold numbered texts in records of 82 bytes, and
 * the installer that builds them from UTF-8 text sources. The first fixture writes such files byte
 * by byte and reads them through MessageFiles, whose one access call counts, reads or writes
 * depending on its first argument. The second fixture writes sources into a separate temporary
 * folder, installs them and checks the bytes, often reading them back through MessageFiles. Both
 * rely on the current language kept in MessageFiles, which language 0 refers to.
 */
#include "platform/Config.h"
#include "platform/FileError.h"
#include "store/MessageFiles.h"
#include "store/MessageInstall.h"
#include "tests/store/LayoutBytes.h"
#include "tests/support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qv {
namespace {

using test::le16;
using test::text;

class MessageFilesTest : public test::TempRoot {
protected:
    static QString file(int lang) { return MessageFiles::systemPath(lang); }
    // A message file of `records` records, record n holding `texts[n]`.
    void put(int lang, int records, const std::map<int, QByteArray>& texts, int16_t storedAt1000 = 0) {
        // Each record is 80 columns of text and a two-byte number. The number is 0 except in
        // record 1000, where it can carry the stored language.
        QByteArray all;
        for (int n = 1; n <= records; ++n) {
            const auto it = texts.find(n);
            all += (it == texts.end() ? QByteArray(80, ' ') : it->second.leftJustified(80, ' ', true)) +
                   le16(n == 1000 ? storedAt1000 : 0);
        }
        writeBytes(file(lang), all);
    }
    // The arguments are copies, so the language the call puts in place of 0 is dropped here; a
    // test that needs it makes the call itself.
    QString read(int16_t textNo, int16_t lang = 0) {
        msg.accessMessageFile(1, textNo, lang);
        return msg.messageText;
    }
    Config config;
    MessageFiles msg{root, config};
};

TEST_F(MessageFilesTest, LanguageZeroMeansTheCurrentOneAndThatStartsAsTwo) {
    put(2, 1200, {{13, "Start"}});
    int16_t no = 13, lang = 0;
    msg.accessMessageFile(1, no, lang);
    // The 0 passed in is replaced in the caller's variable by the language actually used.
    EXPECT_EQ(lang, 2);
    EXPECT_EQ(msg.messageLanguage, 2);
    EXPECT_EQ(msg.messageText, QStringLiteral("Start"));
    EXPECT_FALSE(exists(file(1)));
}

TEST_F(MessageFilesTest, OnlyColumns1To70AreShownWithoutOuterBlanks) {
    // Two blanks, 66 a's and two b's fill columns 1 to 70; the ten C's fill columns 71 to 80,
    // which must not appear.
    const QByteArray full = "  " + QByteArray(66, 'a') + "bbCCCCCCCCCC";  // 80 columns
    ASSERT_EQ(full.size(), 80);
    put(2, 1200, {{20, full}, {21, "   inner  blanks   "}});
    EXPECT_EQ(read(20), QString::fromLatin1(QByteArray(66, 'a') + "bb"));
    // The buffer keeps the leading blanks that the shown text loses, but its last ten columns are
    // blanked too.
    EXPECT_EQ(msg.messageBuffer.text, full.left(70) + QByteArray(10, ' '));
    EXPECT_EQ(read(21), QStringLiteral("inner  blanks"));
}

TEST_F(MessageFilesTest, AShortFileIsPaddedTo1200RecordsKeepingItsTexts) {
    put(2, 300, {{1, "one"}, {300, "three hundred"}});
    const QByteArray before = bytesOf(file(2));
    EXPECT_EQ(read(300), QStringLiteral("three hundred"));
    const QByteArray after = bytesOf(file(2));
    // The 300 records given are 24600 bytes and the padded file is 98400. The old bytes stay in
    // front, and the first added record is blank with the number 0.
    ASSERT_EQ(after.size(), 1200 * 82);
    EXPECT_EQ(after.left(before.size()), before);
    EXPECT_EQ(after.mid(before.size(), 82), QByteArray(80, ' ') + le16(0));
    int16_t count = 0, lang = 2;
    // With 0 as the first argument the call counts, and the answer replaces the message number.
    msg.accessMessageFile(0, count, lang);
    EXPECT_EQ(count, 1200);
}

TEST_F(MessageFilesTest, AMissingFileGivesEmptyTexts) {
    EXPECT_EQ(read(13, 3), QString());
    QByteArray blank;
    // Reading from a language without a file creates it with 1200 blank records.
    for (int n = 0; n < 1200; ++n) blank += QByteArray(80, ' ') + le16(0);
    EXPECT_EQ(bytesOf(file(3)), blank);
}

TEST_F(MessageFilesTest, ReadsOutsideTheFileGiveAnEmptyText) {
    put(2, 1200, {{1, "first"}, {1200, "last"}});
    for (int16_t n : {0, -1, 1201, 2327}) {
        // Puts "first" in the buffer before each bad read, so an empty result cannot be left over
        // from the one before.
        read(1);
        EXPECT_EQ(read(n), QString()) << n;
        EXPECT_EQ(msg.messageBuffer.text, QByteArray(80, ' ')) << n;
    }
    EXPECT_EQ(read(1200), QStringLiteral("last"));
}

TEST_F(MessageFilesTest, WritingTurnsNulsIntoBlanks) {
    // The length 3 is needed because the literal holds a NUL, where a plain conversion would stop.
    msg.messageBuffer.text = QByteArray("a\0b", 3) + QByteArray(77, '\0');
    int16_t no = 44, lang = 2;
    msg.accessMessageFile(2, no, lang);
    // Records count from 1, so record 44 starts after 43 others, at byte 43 * 82 = 3526.
    EXPECT_EQ(bytesOf(file(2)).mid(43 * 82, 82), text("a b", 80) + le16(0));
    EXPECT_EQ(read(44), QStringLiteral("a b"));
    // Beyond the end, the records skipped over become blank messages.
    msg.messageBuffer.text = "far";
    no = 1300;
    msg.accessMessageFile(2, no, lang);
    const QByteArray grown = bytesOf(file(2));
    ASSERT_EQ(grown.size(), 1300 * 82);
    // Byte 1200 * 82 is the start of record 1201, the first of those between the old end and
    // record 1300.
    EXPECT_EQ(grown.mid(1200 * 82, 82), QByteArray(80, ' ') + le16(0));
    EXPECT_EQ(read(1300), QStringLiteral("far"));
    // Record 0 is never written.
    no = 0;
    msg.accessMessageFile(2, no, lang);
    EXPECT_EQ(bytesOf(file(2)).size(), 1300 * 82);
}

TEST_F(MessageFilesTest, TheStoredLanguageComesFromRecord1000OfLanguage1) {
    // Only 1 to 12 name a language; 0, 13 and -1 fall back to 2.
    struct Case {
        int16_t stored;
        int16_t used;
    } cases[] = {{0, 2}, {13, 2}, {-1, 2}, {1, 1}, {3, 3}, {12, 12}};
    for (auto c : cases) {
        put(1, 1200, {}, c.stored);
        // Cleared so that the language found comes from the file and not from the case before.
        msg.messageLanguage = 0;
        EXPECT_EQ(msg.adoptStoredLanguage(), c.used) << c.stored;
        EXPECT_EQ(msg.messageLanguage, c.used) << c.stored;
    }
}

TEST_F(MessageFilesTest, StoringALanguageKeepsRecord1000sText) {
    put(1, 1200, {{1000, "language record"}});
    msg.storeLanguage(3);
    EXPECT_EQ(msg.messageLanguage, 3);
    // Only the two-byte number behind the text changes, from 0 to 3.
    EXPECT_EQ(bytesOf(file(1)).mid(999 * 82, 82), text("language record", 80) + le16(3));
    msg.messageLanguage = 0;
    EXPECT_EQ(msg.adoptStoredLanguage(), 3);
    EXPECT_THROW(msg.storeLanguage(13), FileError);
}

TEST_F(MessageFilesTest, ALanguageThatNamesNoFileIsRefused) {
    for (int16_t lang : {-1, 13, 100}) {
        // The call takes both numbers by reference, so it needs variables it may change.
        int16_t no = 1, l = lang;
        EXPECT_THROW(msg.accessMessageFile(1, no, l), FileError) << lang;
        EXPECT_EQ(msg.messageText, QString());
    }
    EXPECT_EQ(MessageFiles::systemPath(12), QStringLiteral("c:\\kvrsexe\\lgpp\\txccm12.qv"));
}

TEST_F(MessageFilesTest, TextsAreDecodedWithTheLanguagesCodePage) {
    // Set after msg was built, so the code page must be looked up when a text is read. Language 2
    // has no entry and uses its default.
    config.setValue(QStringLiteral("messages/codepage3"), QStringLiteral("windows-1250"));
    put(2, 1200, {{5, "Caf\xe9"}});
    put(3, 1200, {{5, "\x8a\xe8"}});  // S caron, c caron in windows-1250
    EXPECT_EQ(read(5, 2), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(read(5, 3), QStringLiteral("\u0160\u010d"));
}

// --- installing the message files ---

class MessageInstallTest : public test::TempRoot {
protected:
    // The part goes between the language number and the extension, so language 2 with "-setup"
    // becomes lang2-setup.txt.
    void source(int lang, const QByteArray& utf8, const QString& part = QString()) {
        QFile f(src.filePath(QStringLiteral("lang%1%2.txt").arg(lang).arg(part)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(utf8);
    }
    QString read(int16_t no, int16_t lang) {
        msg.accessMessageFile(1, no, lang);
        return msg.messageText;
    }
    // Must be declared before src, which takes its path; the folder is deleted with the fixture.
    QTemporaryDir srcDir;
    QDir src{srcDir.path()};
    Config config;
    MessageFiles msg{root, config};
};

TEST_F(MessageInstallTest, BuildsTheMissingFilesInTheirCodePages) {
    config.setValue(QStringLiteral("messages/codepage1"), QStringLiteral("windows-1250"));
    // The comment line and the empty line are skipped, and a line may end in CR LF.
    source(1, "# comment\n\n0531\t\xc5\xa0koda\r\n");  // "Škoda"
    // The highest number, 1300, sets the length of the file, beyond the usual 1200 records. Number
    // 14 has an empty text, which is accepted and gives a blank record.
    source(2, "0013\tStart\n1300\tCaf\xc3\xa9\n0014\t\n");
    EXPECT_EQ(installMessageFiles(root, config, src.path()), (QList<int>{1, 2}));

    const QByteArray two = bytesOf(MessageFiles::systemPath(2));
    ASSERT_EQ(two.size(), 1300 * 82);
    EXPECT_EQ(two.mid(12 * 82, 82), text("Start", 80) + le16(0));
    EXPECT_EQ(two.mid(1299 * 82, 82), text("Caf\xe9", 80) + le16(0));
    EXPECT_EQ(two.mid(13 * 82, 82), QByteArray(80, ' ') + le16(0));
    // The first letter takes two bytes in the source and one, 0x8a, in the file, so the word and
    // the blank behind it are six bytes.
    EXPECT_EQ(bytesOf(MessageFiles::systemPath(1)).mid(530 * 82, 6), QByteArray("\x8akoda "));
    EXPECT_EQ(read(1300, 2), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(read(531, 1), QStringLiteral("\u0160koda"));
    EXPECT_FALSE(exists(QStringLiteral("c:\\kvrsexe\\lgpp\\txccm3.qv")));
}

TEST_F(MessageInstallTest, ExistingFilesAreLeftAlone) {
    // These bytes are not even a whole record: a file that exists is kept whatever it holds.
    writeBytes(MessageFiles::systemPath(2), "site texts");
    source(2, "0013\tStart\n");
    EXPECT_TRUE(installMessageFiles(root, config, src.path()).isEmpty());
    EXPECT_EQ(bytesOf(MessageFiles::systemPath(2)), QByteArray("site texts"));
}

TEST_F(MessageInstallTest, PartSourcesAreMergedAndMayNotRepeatANumber) {
    source(2, "0013\tStart\n");
    source(2, "0020\tSetup\n", QStringLiteral("-setup"));
    source(2, "0021\tHistory\n", QStringLiteral("-reports"));
    source(12, "0022\tOther language\n", QStringLiteral("-setup"));  // lang12-: not language 1
    EXPECT_EQ(installMessageFiles(root, config, src.path()), (QList<int>{2, 12}));
    EXPECT_EQ(read(13, 2), QStringLiteral("Start"));
    EXPECT_EQ(read(20, 2), QStringLiteral("Setup"));
    EXPECT_EQ(read(21, 2), QStringLiteral("History"));
    EXPECT_FALSE(exists(MessageFiles::systemPath(1)));

    // Installing skips a language whose file exists, so the file must go before the repeated
    // number 13 can be noticed.
    QFile::remove(root.map(MessageFiles::systemPath(2)));
    source(2, "0013\tAgain\n", QStringLiteral("-station"));
    EXPECT_THROW(installMessageFiles(root, config, src.path()), FileError);
    EXPECT_FALSE(exists(MessageFiles::systemPath(2)));
}

TEST_F(MessageInstallTest, BadSourcesAreRefusedAndWriteNothing) {
    const char* bad[] = {
        "13 Start\n",                        // no TAB
        "x13\tStart\n",                      // not a number
        "0\tStart\n",                        // outside 1..32767
        "40000\tStart\n",
        "0013\tStart\n13\tAgain\n",          // given twice
        "0013\t\xe4\xb8\xad\n",              // a character windows-1252 lacks
        "0013\t\xff\n",                      // not UTF-8
    };
    for (const char* s : bad) {
        source(2, s);
        EXPECT_THROW(installMessageFiles(root, config, src.path()), FileError) << s;
        // A refused source must leave no file at all, since the next install would take it for an
        // existing one and skip the language.
        EXPECT_FALSE(exists(MessageFiles::systemPath(2))) << s;
    }
    source(2, "0013\t" + QByteArray(71, 'x') + "\n");  // longer than a screen shows
    EXPECT_THROW(installMessageFiles(root, config, src.path()), FileError);
    // 70 characters is the longest text accepted, the same width that a read shows.
    source(2, "0013\t" + QByteArray(70, 'x') + "\n");
    EXPECT_NO_THROW(installMessageFiles(root, config, src.path()));
}

TEST_F(MessageInstallTest, TheShippedSourcesInstall) {
    // Found from the path of this source file as given to the compiler, so the test needs the
    // source tree when it runs.
    const QString shipped = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../data/messages"));
    ASSERT_TRUE(QDir(shipped).exists()) << shipped.toStdString();
    const QList<int> built = installMessageFiles(root, config, shipped);
    EXPECT_TRUE(built.contains(1) && built.contains(2) && built.contains(3));
    EXPECT_FALSE(read(531, 2).isEmpty());
    msg.messageLanguage = 0;
    // The installed file of language 1 must not name another language in record 1000; without a
    // valid number there the result is 2.
    EXPECT_EQ(msg.adoptStoredLanguage(), 2);
}

}  // namespace
}  // namespace qv
