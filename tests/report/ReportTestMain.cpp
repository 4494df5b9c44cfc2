// The report's PDF lays its text out with Qt's fonts, which need a GUI application; no display
// is needed.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "process/ProgramEnd.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QGuiApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    return corvex::ProgramEnd::Finish(rc);
}
