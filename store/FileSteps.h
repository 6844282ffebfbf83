#pragma once

#include "platform/FileError.h"
#include "platform/Logging.h"

#include <QByteArray>
#include <QByteArrayView>

namespace qv {

// The steps of one accessor call over several files: a step whose file fails
// is logged and marks the call failed, and the next steps still run.
class FileSteps {
public:
    FileSteps(const char* what, QByteArrayView key) : what_(what), key_(key.toByteArray()) {}

    template <typename F>
    void operator()(F&& body) {
        try {
            body();
        } catch (const FileError& e) {
            ok = false;
            qCWarning(lcStore) << what_ << key_ << ":" << e.what();
        }
    }

    bool ok = true;

private:
    const char* what_;
    QByteArray key_;
};

}  // namespace qv
