#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace qv {

class Config;

// The access codes that open the locks of the setup screens.
enum class AccessCode {
    Settings,       // ten digits and an asterisk; most screens
    Coordinates,    // ten digits; gantry teaching
    Calibration,    // ten digits; balance calibration
    BalanceSecond,  // eleven digits; the balance coefficient editor, beside the settings code
};

// The codes live in the configuration file only as slow salted hashes,
// "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>" under access/<name>Code
// (`qv09 --hash-code` prints the line for a code). A typed code is derived
// the same way and compared in constant time; no code is logged or kept.
// A code that is not configured (or whose line is not a valid hash) opens
// nothing: its lock then opens only through the screen's label.
class AccessCodes {
public:
    static constexpr int kIterations = 600000;
    static constexpr int kSaltBytes = 16;
    static constexpr int kKeyBytes = 32;

    explicit AccessCodes(const Config& config);

    // Whether the text typed into a code box is the code. The text is cut of
    // leading and trailing blanks first, except for the second balance code,
    // which must match as typed.
    bool opens(AccessCode code, const QString& typed) const;
    bool configured(AccessCode code) const;

    // Characters of the code (what a label that fills the code box shows as asterisks).
    static int length(AccessCode code);
    // "settingsCode", "coordinatesCode", "calibrationCode", "balanceCoefficientCode".
    static QString keyName(AccessCode code);
    // The text a code is compared as: trimmed of blanks, or as typed.
    static QString comparedText(AccessCode code, const QString& typed);

    // A hash line of the code with a fresh random salt. Throws std::runtime_error
    // when no random salt can be had.
    static QByteArray hash(const QString& code, int iterations = kIterations);
    // Whether code matches the hash line; false for a malformed line.
    static bool verify(const QByteArray& hashLine, const QString& code);

private:
    QByteArray lines_[4];
};

// `qv09 --hash-code [settings|coordinates|calibration|balance]`: reads one
// code from `in` (one line; without echo on a terminal) and prints the
// configuration line "<name>Code=<hash>" for the [access] section to `out`.
// Returns the exit status, or -1 when the arguments do not ask for it.
int runHashCodeCommand(const QStringList& arguments, FILE* in, FILE* out, FILE* err);

}  // namespace qv
