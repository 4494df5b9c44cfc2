#pragma once

#include <QWidget>

namespace corvex {

// The lamp beside the port list: lit while the serial port is open.
class ConnectionLamp : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionLamp(QWidget* parent = nullptr);

    bool IsLit() const { return lit_; }
    void SetLit(bool lit);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool lit_ = false;
};

}  // namespace corvex
