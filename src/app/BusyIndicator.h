#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QProgressBar;
class QToolButton;

namespace corvex {

class Operation;
class Session;

// A small spinning arc shown while a request waits for the device. While a long operation of
// the session runs (read all, upload all, ...), its progress and a Stop button stand beside the
// arc; Stop cancels the operation after the current request. Its place in the layout is kept
// when hidden so that the panel does not jump.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    void SetRunning(bool running);
    // Shows the progress and the Stop button of every operation the session starts.
    void Watch(Session& session);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnOperationStarted(Operation* op);
    void OnOperationEnded();
    void UpdateVisibility();

    QTimer timer_;
    int angle_ = 0;
    bool running_ = false;
    QPointer<Operation> operation_;
    QProgressBar* bar_ = nullptr;
    QToolButton* stop_ = nullptr;
    Session* session_ = nullptr;
};

}  // namespace corvex
