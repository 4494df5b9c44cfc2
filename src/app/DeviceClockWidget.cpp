#include "app/DeviceClockWidget.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include "clock/DeviceClock.h"
#include "i18n/Texts.h"

namespace corvex {

DeviceClockWidget::DeviceClockWidget(DeviceClock& clock, QWidget* parent) : QWidget(parent), clock_(clock) {
    setObjectName(QStringLiteral("DeviceClockP"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* label = new QLabel(Texts::Text(50, Texts::English));
    label->setObjectName(QStringLiteral("DeviceTimeL"));
    edit_ = new QDateTimeEdit;
    edit_->setObjectName(QStringLiteral("DeviceDateE"));
    // The unit's time as it counts it: no zone, no daylight-saving shift.
    edit_->setTimeSpec(Qt::UTC);
    edit_->setCalendarPopup(true);
    edit_->setDisplayFormat(QStringLiteral("MM/dd/yyyy  HH:mm"));
    edit_->setEnabled(false);
    edit_->installEventFilter(this);
    label->setBuddy(edit_);
    editBtn_ = new QToolButton;
    editBtn_->setObjectName(QStringLiteral("EditDeviceRtcBtn"));
    editBtn_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    editBtn_->setCheckable(false);
    uploadBtn_ = new QToolButton;
    uploadBtn_->setObjectName(QStringLiteral("SetDeviceRtcBtn"));
    uploadBtn_->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    nowBtn_ = new QToolButton;
    nowBtn_->setObjectName(QStringLiteral("DeviceDateNowBtn"));
    nowBtn_->setText(QStringLiteral("Now"));
    row->addWidget(label);
    row->addWidget(edit_);
    row->addWidget(nowBtn_);
    row->addWidget(editBtn_);
    row->addWidget(uploadBtn_);
    row->addStretch(1);

    connect(edit_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& v) {
        if (!applying_) clock_.DeviceDateTimeEPropertiesChange(v);
    });
    connect(editBtn_, &QToolButton::clicked, this, [this] { clock_.EditDeviceRtcBtnClick(); });
    connect(uploadBtn_, &QToolButton::clicked, this, [this] { clock_.SetDeviceRtcBtnClick(); });
    connect(nowBtn_, &QToolButton::clicked, this, [this] {
        const QDateTime now = QDateTime::currentDateTime();
        edit_->setDateTime(QDateTime(now.date(), now.time(), Qt::UTC));
    });
    connect(&clock_, &DeviceClock::changed, this, &DeviceClockWidget::Apply);
    connect(&clock_, &DeviceClock::editStarted, this, [this] {
        edit_->setFocus();
        // The calendar opens as the arrow of the editor would open it.
        if (edit_->calendarPopup()) {
            QKeyEvent open(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
            QCoreApplication::sendEvent(edit_, &open);
        }
    });
    Apply();
}

void DeviceClockWidget::Apply() {
    applying_ = true;
    if (clock_.Value().isValid() && edit_->dateTime() != clock_.Value()) edit_->setDateTime(clock_.Value());
    applying_ = false;
    edit_->setEnabled(clock_.Editing());
    nowBtn_->setEnabled(clock_.Editing());
    uploadBtn_->setEnabled(clock_.UploadPending());
    editBtn_->setEnabled(clock_.EditEnabled());
}

bool DeviceClockWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && clock_.Editing()) {
        // With the calendar open, Escape only closes it (the calendar sees the key first).
        const QCalendarWidget* calendar = edit_->calendarWidget();
        if (!calendar || !calendar->isVisible()) {
            clock_.EditDeviceRtcBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvex
