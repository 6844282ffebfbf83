#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace qv {

// The cumulative line files the label screens can select: "C:\LINE5\QVLINE.dat"
// (number 0) and "C:\LINE5\QVLINE<n>.dat" for n = 1..12.
QString cumulativeLineFilePath(int number);
// The number of a cumulative line file path, if it is one of them (case and
// slash direction do not matter).
std::optional<int> cumulativeLineFileNumber(QByteArrayView path);

}  // namespace qv
