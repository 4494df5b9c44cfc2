#pragma once

#include <QWidget>

class QDateTimeEdit;
class QToolButton;

namespace corvex {

class DeviceClock;

// "System time": the unit's clock in a date-time editor, read-only while it shows the unit's
// time, with the Edit (or cancel) and Upload buttons and a "Now" button for the PC's time.
// Escape in the editor cancels an edit unless the calendar is open.
class DeviceClockWidget : public QWidget {
    Q_OBJECT
public:
    explicit DeviceClockWidget(DeviceClock& clock, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();

    DeviceClock& clock_;
    QDateTimeEdit* edit_ = nullptr;
    QToolButton* editBtn_ = nullptr;
    QToolButton* uploadBtn_ = nullptr;
    QToolButton* nowBtn_ = nullptr;
    bool applying_ = false;
};

}  // namespace corvex
