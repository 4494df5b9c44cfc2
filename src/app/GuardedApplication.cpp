/*
 * Wraps Qt event delivery so that an exception thrown by any handler is caught and shown in a
 * critical box instead of ending the program.
 */
#include "app/GuardedApplication.h"

#include <QMessageBox>

#include <exception>

#include "app/ProcessFormats.h"

namespace corvex {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        QMessageBox::critical(activeWindow(), ProcessFormats::kTitle, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(activeWindow(), ProcessFormats::kTitle, QStringLiteral("Unexpected error."));
    }
    // After a caught error, the event counts as not handled.
    return false;
}

}  // namespace corvex
