#pragma once

#include "platform/DataRoot.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qv::test {

// A fresh data root in a temporary folder, removed afterwards.
class TempRoot : public ::testing::Test {
protected:
    TempRoot() : root(dir.path()) {}

    // Bytes of a file under the root, by its system path ("" when missing).
    QByteArray bytesOf(const QString& systemPath) const;
    void writeBytes(const QString& systemPath, const QByteArray& bytes) const;
    bool exists(const QString& systemPath) const;

    QTemporaryDir dir;
    DataRoot root;
};

}  // namespace qv::test
