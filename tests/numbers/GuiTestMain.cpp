#include <QApplication>

#include <gtest/gtest.h>

#include "../TestProgram.h"

int main(int argc, char** argv) {
    // Also when CTest lists the tests at build time, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return corvex::test::RunTestProgram<QApplication>(argc, argv);
}
