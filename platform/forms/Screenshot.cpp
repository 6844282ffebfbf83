/*
 * Applies the view's pending changes, grabs it as a pixmap and saves that as PNG, stopping with a
 * reason at the first step that fails.
 */
#include "platform/forms/Screenshot.h"

#include "platform/forms/FormView.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>

namespace qv {

bool saveScreenshot(FormView& view, const QString& pngPath, QString* error) {
    view.flush();
    const QPixmap shot = view.grab();
    if (shot.isNull()) {
        if (error) *error = QStringLiteral("nothing to grab from %1").arg(view.windowTitle());
        return false;
    }
    // Saving does not create folders, so a missing one would make the write below fail.
    if (!QDir().mkpath(QFileInfo(pngPath).absolutePath())) {
        if (error) *error = QStringLiteral("cannot create the folder of %1").arg(pngPath);
        return false;
    }
    if (!shot.save(pngPath, "PNG")) {
        if (error) *error = QStringLiteral("cannot write %1").arg(pngPath);
        return false;
    }
    return true;
}

}  // namespace qv
