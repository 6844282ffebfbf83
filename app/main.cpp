#include "platform/Config.h"
#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "platform/Options.h"
#include "platform/QuitOnSignal.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qv09"));
    QApplication::setOrganizationName(QStringLiteral("qv09"));

    const qv::ProgramOptions options =
        qv::parseProgramOptions(app, QStringLiteral("Operator program of the laboratory dye dispensing machine."));
    qv::Config config(options.configFile);
    try {
        qv::DataRoot root(qv::chooseDataRoot(options, config));
        qv::installLogFile(root.root() + QStringLiteral("/qv09.log"));
        qCInfo(lcApp) << "data root" << root.root() << "port" << (options.port.isEmpty() ? QStringLiteral("settings") : options.port);

        QMainWindow window;
        window.setWindowTitle(QStringLiteral("QV09"));
        window.setCentralWidget(new QLabel(QStringLiteral("Data root: %1").arg(root.root())));
        window.resize(640, 400);
        window.show();
        qv::quitOnSignals();
        return app.exec();
    } catch (const qv::FileError& e) {
        qCCritical(lcApp) << e.what();
        QMessageBox::critical(nullptr, QStringLiteral("QV09"), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
