#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "../TestProgram.h"
#include "app/ProcessFormats.h"

int main(int argc, char** argv) {
    // Also when CTest lists the tests at build time, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return corvex::test::RunTestProgram<QApplication>(argc, argv, [] {
        // One settings folder per process: CTest runs the cases side by side.
        QApplication::setApplicationName(
            QStringLiteral("corvex-service-tool-tests-%1").arg(QCoreApplication::applicationPid()));
        QApplication::setOrganizationName(QStringLiteral("Corvex"));
        // Window state goes to a throw-away folder, never into the user's settings.
        QStandardPaths::setTestModeEnabled(true);
        corvex::ProcessFormats::Apply();
        const int rc = RUN_ALL_TESTS();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).removeRecursively();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
        return rc;
    });
}
