// The report's PDF lays its text out with Qt's fonts, which need a GUI application; no display
// is needed.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "../TestProgram.h"

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return corvex::test::RunTestProgram<QGuiApplication>(argc, argv);
}
