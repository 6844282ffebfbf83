#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qv::test {

// Collects the log ("category: message" lines) while it lives.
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

    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    bool contains(const QString& s) const { return !lines().filter(s).isEmpty(); }
    qsizetype count(const QString& s) const { return lines().filter(s).size(); }

private:
    QtMessageHandler previous_;
};

}  // namespace qv::test
