#include <QApplication>

#include <gtest/gtest.h>

#include "process/ProgramEnd.h"

int main(int argc, char** argv) {
    // Also when CTest lists the tests at build time, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    return corvex::ProgramEnd::Finish(rc);
}
