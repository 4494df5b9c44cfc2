#pragma once

#include <QWidget>

class QDateTimeEdit;
class QLabel;
class QToolButton;

namespace corvex {

class DeviceClock;

// "System time": the unit's clock in a date-time editor, read-only while it shows the unit's
// time, with the Edit (or cancel) and Upload buttons, a "Now" button for the PC's time, "Set
// to PC time" and the drift from the PC's clock. Escape in the editor cancels an edit unless
// the calendar is open. A clock no unit can show reads "?".
class DeviceClockWidget : public QWidget {
    Q_OBJECT
public:
    explicit DeviceClockWidget(DeviceClock& clock, QWidget* parent = nullptr);

    void Retranslate();
    // "+3 min", "-45 s", "0 s" in a language of the texts table.
    static QString DriftText(qint64 seconds, int languageIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Apply();
    void OpenCalendar();

    DeviceClock& clock_;
    QDateTimeEdit* edit_ = nullptr;
    QToolButton* editBtn_ = nullptr;
    QToolButton* uploadBtn_ = nullptr;
    QToolButton* nowBtn_ = nullptr;
    QToolButton* pcTimeBtn_ = nullptr;
    QLabel* drift_ = nullptr;
    bool applying_ = false;
};

}  // namespace corvex
