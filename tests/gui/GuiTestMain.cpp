#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "app/ProcessFormats.h"

int main(int argc, char** argv) {
    // Also when CTest lists the tests at build time, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvex-service-tool-tests"));
    QApplication::setOrganizationName(QStringLiteral("Corvex"));
    // Window state goes to a throw-away folder, never into the user's settings.
    QStandardPaths::setTestModeEnabled(true);
    corvex::ProcessFormats::Apply();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
