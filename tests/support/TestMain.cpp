#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Tests run on fake clocks in local time: one zone everywhere.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "UTC");
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
