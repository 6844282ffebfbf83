#include "platform/forms/MessageBoxAlert.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace qv {

AlertAnswer MessageBoxAlert::alert(const QString& text, AlertButtons buttons, const QString& title) {
    QMessageBox::StandardButtons b = QMessageBox::Ok;
    switch (buttons) {
    case AlertButtons::Ok: b = QMessageBox::Ok; break;
    case AlertButtons::OkCancel: b = QMessageBox::Ok | QMessageBox::Cancel; break;
    case AlertButtons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
    case AlertButtons::YesNoCancel: b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    // On the heap: the box is a child of the active window, and a window
    // whose view is deleted while the box is open (its screen unloads) deletes
    // its children; a box on the stack would then be freed as heap memory.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::NoIcon,
                                                title.isEmpty() ? QApplication::applicationName() : title, text, b,
                                                QApplication::activeWindow());
    box->setWindowModality(Qt::ApplicationModal);
    box->setTextFormat(Qt::PlainText);
    int result = box->exec();
    if (box)
        delete box.data();
    else
        result = -1;  // gone with its window: as if closed with the close box
    switch (result) {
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
