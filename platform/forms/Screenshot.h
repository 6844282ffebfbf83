#pragma once

#include <QString>

namespace qv {

class FormView;

// Writes what the view shows (after applying its pending changes) to a PNG
// file, creating its folder. Returns false with a reason in *error.
bool saveScreenshot(FormView& view, const QString& pngPath, QString* error = nullptr);

}  // namespace qv
