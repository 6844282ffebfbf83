#include "platform/forms/MessageBoxAlert.h"

#include <QApplication>
#include <QMessageBox>

namespace qv {

AlertAnswer MessageBoxAlert::alert(const QString& text, AlertButtons buttons, const QString& title) {
    QMessageBox::StandardButtons b = QMessageBox::Ok;
    switch (buttons) {
    case AlertButtons::Ok: b = QMessageBox::Ok; break;
    case AlertButtons::OkCancel: b = QMessageBox::Ok | QMessageBox::Cancel; break;
    case AlertButtons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
    case AlertButtons::YesNoCancel: b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QApplication::applicationName() : title, text, b,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Cancel: return AlertAnswer::Cancel;
    case QMessageBox::Yes: return AlertAnswer::Yes;
    case QMessageBox::No: return AlertAnswer::No;
    case QMessageBox::Ok: return AlertAnswer::Ok;
    default:  // closed with escape or the close box
        return buttons == AlertButtons::YesNo ? AlertAnswer::No
               : buttons == AlertButtons::Ok  ? AlertAnswer::Ok
                                              : AlertAnswer::Cancel;
    }
}

}  // namespace qv
