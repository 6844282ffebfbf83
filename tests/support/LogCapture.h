/*
 * Swaps Qt's message handler for one that stores each log line, and puts the former one back on
 * destruction, so captures that overlap must end in reverse order.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <string>

namespace qv::test {

// Collects the log while it lives, each line as "category: message".
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
            lines() << QString::fromLatin1(ctx.category ? ctx.category : "") + ": " + msg;
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Static because the handler is a plain function without access to the object; instances share
    // the list, and a new one empties it.
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    bool contains(const QString& s) const { return count(s) > 0; }
    qsizetype count(const QString& s) const { return lines().filter(s).size(); }
    std::string all() const { return lines().join(QLatin1Char('\n')).toStdString(); }

private:
    QtMessageHandler previous_;
};

}  // namespace qv::test
