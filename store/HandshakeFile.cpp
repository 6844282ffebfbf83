/*
 * Reads, writes or deletes the small file shared with the recipe-entry program, passing the value
 * through handshakeValue. Each step catches its own FileError, so one failure does not stop the
 * later steps that can still run.
 */
#include "store/HandshakeFile.h"

#include "platform/DataRoot.h"
#include "platform/FileError.h"
#include "platform/Logging.h"
#include "store/RecordBytes.h"
#include "store/RecordFile.h"

#include <memory>

namespace qv {

HandshakeFile::HandshakeFile(const DataRoot& root) : root_(root) {}

void HandshakeFile::accessHandshakeFile(int16_t mode, int16_t recNo) {
    // The recipe-entry program writes this file at any time: each step that
    // fails is skipped, and the poll tries again on a later tick.
    auto step = [](const char* what, auto&& action) {
        try {
            action();
            return true;
        } catch (const FileError& e) {
            qCWarning(lcStore) << "handshake file:" << what << e.what();
            return false;
        }
    };
    QString path;
    // Without a mapped path neither opening nor deleting is possible.
    if (!step("name", [&] { path = root_.map(systemPath()); })) return;
    std::unique_ptr<RecordFile> f;
    step("open", [&] { f = std::make_unique<RecordFile>(path, kLength); });
    if (f) {
        if (mode == 1 && recNo > 0)
            step("read", [&] {
                // A record past the end leaves handshakeValue unchanged, so a caller must not take
                // an old value for a fresh one.
                if (recNo <= f->count()) handshakeValue = bytes::floatAt(f->read(recNo, '\0'), 0);
            });
        if (mode == 2 && recNo > 0)
            step("write", [&] {
                QByteArray r(kLength, '\0');
                bytes::putFloat(r, 0, handshakeValue);
                f->write(recNo, r, '\0');
            });
        step("close", [&] { f->close(); });
        f.reset();
    }
    // Deletion comes after the close, as an open handle can block it on Windows, and is tried even
    // when opening failed.
    if (mode == 3) step("delete", [&] { removeFile(path); });
}

}  // namespace qv
