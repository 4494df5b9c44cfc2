#pragma once

#include <QWidget>

namespace corvex {

// One input or output of the "SYSTEM STATUS" panel: a square lamp, red while the input is
// activated or the output is on, lime green otherwise, grey until the unit reported. The
// "active" property is what a language change re-derives the hint from.
class StatusIndicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool active READ Active)
public:
    explicit StatusIndicator(QWidget* parent = nullptr);

    bool Active() const { return active_; }
    bool Known() const { return known_; }
    // The colour as the technician sees it.
    QColor Colour() const;
    void SetActive(bool active);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_ = false;
    bool known_ = false;
};

// The battery-charger picture, shown while the unit charges its battery.
class ChargerIcon : public QWidget {
    Q_OBJECT
public:
    explicit ChargerIcon(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {30, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvex
