/*
 * Checks typed access codes against salted hash lines and makes such lines on the command line.
 * The constructor reads the configuration once and keeps only lines that parse, so an empty slot
 * in lines_ means that no typed text can open that lock. A check then runs from opens through
 * comparedText to verify, which derives a key with the salt and iteration count of the stored
 * line. The command passes its input through the same comparedText before hashing; if the two
 * differed, a printed line might not match the code typed later.
 */
#include "editing/AccessCodes.h"

#include "platform/Config.h"
#include "editing/SetupLog.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace qv {

namespace {

// The constructor and the command both walk this list. A new code needs an entry here, a name in
// keyName and a slot in lines_, which has four and is indexed by the enum value.
constexpr AccessCode kAll[] = {AccessCode::Settings, AccessCode::Coordinates, AccessCode::Calibration,
                               AccessCode::BalanceSecond};
const QByteArray kScheme = "pbkdf2-sha256";
constexpr int kMostIterations = 10000000;  // a line asking more is taken as malformed, not waited on

struct HashLine {
    int iterations = 0;
    QByteArray salt, key;
};

// Accepts exactly four parts between dollar signs. When it returns false, out may be partly filled
// and must not be used.
bool parse(const QByteArray& line, HashLine& out) {
    const QList<QByteArray> parts = line.trimmed().split('$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    if (!ok || out.iterations < 1 || out.iterations > kMostIterations) return false;
    out.salt = QByteArray::fromHex(parts[2]);
    out.key = QByteArray::fromHex(parts[3]);
    // fromHex skips characters that are not hex digits, so the bytes are turned back into hex and
    // compared to catch stray ones; capitals are allowed. The fixed key size is what lets verify
    // compare over the full length.
    return out.salt.size() >= 8 && out.salt.toHex() == parts[2].toLower() && out.key.size() == AccessCodes::kKeyBytes &&
           out.key.toHex() == parts[3].toLower();
}

QByteArray derive(const QString& code, const QByteArray& salt, int iterations) {
    QByteArray secret = code.toUtf8();
    QByteArray key(AccessCodes::kKeyBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                                     iterations, EVP_sha256(), int(key.size()), reinterpret_cast<unsigned char*>(key.data()));
    // The UTF-8 copy is wiped before the result is looked at, so it is gone on the throwing path
    // too.
    OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    if (ok != 1) throw std::runtime_error("key derivation failed");
    return key;
}

int indexOf(AccessCode code) { return int(code); }

}  // namespace

// A missing line and a malformed one both leave the slot empty and differ only in the log level.
// The log names the code but does not quote the line.
AccessCodes::AccessCodes(const Config& config) {
    for (AccessCode c : kAll) {
        const QByteArray line = config.value(QStringLiteral("access/") + keyName(c)).toString().toLatin1().trimmed();
        HashLine h;
        if (line.isEmpty()) {
            qCInfo(lcSetup) << "access code" << keyName(c) << "not configured: its locks open only through their labels";
        } else if (!parse(line, h)) {
            qCWarning(lcSetup) << "access code" << keyName(c)
                               << "in the configuration is not a valid hash line: its locks open only through their labels";
        } else {
            lines_[indexOf(c)] = line;
        }
    }
}

bool AccessCodes::configured(AccessCode code) const { return !lines_[indexOf(code)].isEmpty(); }

// Returns early for a code that is not configured and for empty text, before the slow derivation.
// A failure inside verify is logged and counts as a wrong code, so no std::exception reaches the
// screen.
bool AccessCodes::opens(AccessCode code, const QString& typed) const {
    const QByteArray& line = lines_[indexOf(code)];
    if (line.isEmpty()) return false;
    const QString compared = comparedText(code, typed);
    if (compared.isEmpty()) return false;
    try {
        return verify(line, compared);
    } catch (const std::exception& e) {
        qCWarning(lcSetup) << "access code" << keyName(code) << "not checked:" << e.what();
        return false;
    }
}

int AccessCodes::length(AccessCode code) {
    return code == AccessCode::Settings || code == AccessCode::BalanceSecond ? 11 : 10;
}

QString AccessCodes::keyName(AccessCode code) {
    switch (code) {
    case AccessCode::Settings: return QStringLiteral("settingsCode");
    case AccessCode::Coordinates: return QStringLiteral("coordinatesCode");
    case AccessCode::Calibration: return QStringLiteral("calibrationCode");
    case AccessCode::BalanceSecond: return QStringLiteral("balanceCoefficientCode");
    }
    return QString();
}

// Only the space character is cut, not tabs: two blanks, 12 and one blank give b = 2 and e = 4,
// hence 12. Text of blanks alone becomes empty, which opens refuses.
QString AccessCodes::comparedText(AccessCode code, const QString& typed) {
    if (code == AccessCode::BalanceSecond) return typed;
    qsizetype b = 0, e = typed.size();
    while (b < e && typed[b] == QLatin1Char(' ')) ++b;
    while (e > b && typed[e - 1] == QLatin1Char(' ')) --e;
    return typed.mid(b, e - b);
}

QByteArray AccessCodes::hash(const QString& code, int iterations) {
    // The same range that parse accepts, so a line made here can be read back.
    if (iterations < 1 || iterations > kMostIterations) throw std::invalid_argument("iteration count out of range");
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1)
        throw std::runtime_error("no random salt available");
    return kScheme + '$' + QByteArray::number(iterations) + '$' + salt.toHex() + '$' + derive(code, salt, iterations).toHex();
}

// The iteration count comes from the line and not from kIterations, so lines made with another
// count still verify. The derivation may throw, which opens catches.
bool AccessCodes::verify(const QByteArray& hashLine, const QString& code) {
    HashLine h;
    if (!parse(hashLine, h)) return false;
    const QByteArray key = derive(code, h.salt, h.iterations);
    return CRYPTO_memcmp(key.constData(), h.key.constData(), size_t(key.size())) == 0;
}

namespace {

// One line of `in` without its line end; on a terminal the typing is not echoed.
QByteArray readCodeLine(FILE* in, FILE* err) {
    const int fd = fileno(in);
    termios saved{};
    // Echo is switched off only if the present settings could be read, since they are needed to
    // put the terminal back.
    const bool terminal = fd >= 0 && isatty(fd) && tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
        // The prompt goes to err, so that out carries nothing but the configuration line.
        std::fputs("Code: ", err);
        std::fflush(err);
    }
    QByteArray line;
    char buf[256];
    // fgets delivers at most 255 characters at a time, so a longer line is joined from pieces
    // until its line end, the end of input, or more than 4096 characters.
    while (std::fgets(buf, sizeof buf, in)) {
        line += buf;
        if (line.endsWith('\n') || line.size() > 4096) break;
    }
    if (terminal) {
        tcsetattr(fd, TCSAFLUSH, &saved);
        std::fputs("\n", err);
    }
    // The line feed has to go first; only then does the carriage return of a CR LF pair stand at
    // the end.
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    return line;
}

}  // namespace

int runHashCodeCommand(const QStringList& arguments, FILE* in, FILE* out, FILE* err) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--hash-code"));
    if (at < 0) return -1;
    QString which = QStringLiteral("settings");
    // A following argument that starts with a dash is taken as another option, and the code stays
    // the settings code.
    if (at + 1 < arguments.size() && !arguments[at + 1].startsWith(QLatin1Char('-'))) which = arguments[at + 1];
    AccessCode code = AccessCode::Settings;
    bool known = false;
    // The word is matched as keyName without its Code ending. The balance code needs its own case
    // because its key is balanceCoefficientCode.
    for (AccessCode c : kAll)
        if (AccessCodes::keyName(c) == which + QStringLiteral("Code") || (c == AccessCode::BalanceSecond && which == QStringLiteral("balance"))) {
            code = c;
            known = true;
        }
    if (!known) {
        std::fputs("qv09: --hash-code takes settings, coordinates, calibration or balance\n", err);
        return 2;
    }
    QByteArray typed = readCodeLine(in, err);
    const QString compared = AccessCodes::comparedText(code, QString::fromUtf8(typed));
    // Wiped before the empty check, so that the early return below leaves no typed bytes in this
    // buffer either.
    OPENSSL_cleanse(typed.data(), size_t(typed.size()));
    if (compared.isEmpty()) {
        std::fputs("qv09: no code read from standard input\n", err);
        return 2;
    }
    try {
        const QByteArray line = AccessCodes::keyName(code).toLatin1() + '=' + AccessCodes::hash(compared);
        std::fprintf(out, "%s\n", line.constData());
        std::fputs("qv09: put this line into the [access] section of the configuration file\n", err);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(err, "qv09: %s\n", e.what());
        return 1;
    }
}

}  // namespace qv
