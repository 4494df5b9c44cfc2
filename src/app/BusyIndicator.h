#pragma once

#include <QTimer>
#include <QWidget>

namespace corvex {

// A small spinning arc shown while a request waits for the device. Its place in the layout is
// kept when hidden so that the panel does not jump.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    void SetRunning(bool running);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace corvex
