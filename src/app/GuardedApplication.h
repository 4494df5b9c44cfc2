#pragma once

#include <QApplication>

namespace corvex {

// An error that escapes an event handler is shown in a message box and the program goes on.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace corvex
