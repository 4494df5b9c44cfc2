/*
 * Shows the unit's clock, held by a DeviceClock, in a UTC date-time editor with the buttons that
 * drive an edit and an upload. Clicks and edits are passed to the clock's handlers, and the
 * clock's changed signal runs Apply, which copies the value and the enabled states back into the
 * widgets. applying_ is raised while Apply or OpenCalendar set the editor, so those sets are not
 * reported to the clock as user edits. An event filter on the editor catches Escape, and
 * editStarted focuses the editor and pops up its calendar.
 */
#include "app/DeviceClockWidget.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

#include "clock/DeviceClock.h"
#include "i18n/Texts.h"

namespace corvex {
namespace {

// Shown as "?" (the editor's special value): a clock the tool does not believe.
const QDateTime kUnknown(QDate(1999, 12, 31), QTime(0, 0), Qt::UTC);
const QDateTime kLatest(QDate(2099, 12, 31), QTime(23, 59, 59), Qt::UTC);

}  // namespace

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
    // kUnknown is the range's minimum because QDateTimeEdit shows its special value text only when
    // the value equals the minimum; any real date must lie after it.
    edit_->setDateTimeRange(kUnknown, kLatest);
    edit_->setSpecialValueText(QStringLiteral("?"));
    edit_->setCalendarPopup(true);
    edit_->setDisplayFormat(QStringLiteral("MM/dd/yyyy  HH:mm"));
    // Read-only at first; Apply then sets the enabled state from clock_.Editing().
    edit_->setEnabled(false);
    // Lets eventFilter see Escape before the editor handles it.
    edit_->installEventFilter(this);
    label->setBuddy(edit_);
    drift_ = new QLabel;
    drift_->setObjectName(QStringLiteral("DeviceClockDriftL"));
    editBtn_ = new QToolButton;
    editBtn_->setObjectName(QStringLiteral("EditDeviceRtcBtn"));
    editBtn_->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    editBtn_->setCheckable(false);
    uploadBtn_ = new QToolButton;
    uploadBtn_->setObjectName(QStringLiteral("SetDeviceRtcBtn"));
    uploadBtn_->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    nowBtn_ = new QToolButton;
    nowBtn_->setObjectName(QStringLiteral("DeviceDateNowBtn"));
    pcTimeBtn_ = new QToolButton;
    pcTimeBtn_->setObjectName(QStringLiteral("SetDevicePcTimeBtn"));
    row->addWidget(label);
    row->addWidget(edit_);
    row->addWidget(drift_);
    row->addWidget(nowBtn_);
    row->addWidget(editBtn_);
    row->addWidget(uploadBtn_);
    row->addWidget(pcTimeBtn_);
    row->addStretch(1);

    // Only user changes reach the clock: sets made while applying_ is raised, and the "?" value,
    // are dropped.
    connect(edit_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& v) {
        if (!applying_ && v != kUnknown) clock_.DeviceDateTimeEPropertiesChange(v);
    });
    connect(editBtn_, &QToolButton::clicked, this, [this] { clock_.EditDeviceRtcBtnClick(); });
    connect(uploadBtn_, &QToolButton::clicked, this, [this] { clock_.SetDeviceRtcBtnClick(); });
    connect(pcTimeBtn_, &QToolButton::clicked, this, [this] { clock_.SetPcTimeBtnClick(); });
    // This set raises dateTimeChanged with applying_ clear, so the PC's time reaches the clock
    // just as a typed edit would.
    connect(nowBtn_, &QToolButton::clicked, this, [this] { edit_->setDateTime(clock_.PcNow()); });
    connect(&clock_, &DeviceClock::changed, this, &DeviceClockWidget::Apply);
    connect(&clock_, &DeviceClock::editStarted, this, [this] {
        edit_->setFocus();
        OpenCalendar();
    });
    Retranslate();
    Apply();
}

// The calendar opens as a click on the editor's arrow opens it. A key would not do: the
// editor takes Alt+Down as a step down of the field under the cursor.
void DeviceClockWidget::OpenCalendar() {
    if (!edit_->calendarPopup() || !edit_->isVisible()) return;
    const QDateTime before = edit_->dateTime();
    // The arrow's spot is taken as 4 px inside the right edge at mid-height; an editor of 140 x 24
    // gets (136, 12).
    const QPoint arrow(edit_->width() - 4, edit_->height() / 2);
    const QPointF global = edit_->mapToGlobal(QPointF(arrow));
    // A press and then a release, both delivered at once by sendEvent, make up the click.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(arrow), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(edit_, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(arrow), global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(edit_, &release);
    // Opening the calendar is no edit, whatever a style makes of the click.
    if (edit_->dateTime() != before) {
        // Raised so that putting the old value back is not sent to the clock as an edit.
        applying_ = true;
        edit_->setDateTime(before);
        applying_ = false;
    }
}

// Picks the largest unit the magnitude reaches and rounds half up to a whole count: -150 gives a =
// 150, the minute text and n = (150 + 30) / 60 = 3, so "-3"; 5400 gives n = (5400 + 1800) / 3600 =
// 2 hours; 0 keeps the seconds text with no sign.
QString DeviceClockWidget::DriftText(qint64 s, int language) {
    const qint64 a = qAbs(s);
    int id = 1211;
    qint64 n = a;
    if (a >= 86400) {
        id = 1214;
        n = (a + 43200) / 86400;
    } else if (a >= 3600) {
        id = 1213;
        n = (a + 1800) / 3600;
    } else if (a >= 60) {
        id = 1212;
        n = (a + 30) / 60;
    }
    const QString sign = s > 0 ? QStringLiteral("+") : s < 0 ? QStringLiteral("-") : QString();
    // The signed number fills the chosen text's lowest-numbered placeholder.
    return Texts::Text(id, language).arg(sign + QString::number(n));
}

// Reads the language from the clock's texts on each call and ends in Apply, so the drift label is
// rebuilt in that language too.
void DeviceClockWidget::Retranslate() {
    const int lang = clock_.GetTexts().LanguageIndex();
    nowBtn_->setText(Texts::Text(1209, lang));
    pcTimeBtn_->setText(Texts::Text(1210, lang));
    drift_->setToolTip(Texts::Text(1215, lang));
    Apply();
}

void DeviceClockWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Texts are refreshed on every show, so a language switch made while the widget was hidden
    // appears when it is shown again.
    Retranslate();
}

void DeviceClockWidget::Apply() {
    applying_ = true;
    // Outside an edit an unknown clock reads "?". Otherwise a valid value is copied only when it
    // differs, so an unchanged value raises no dateTimeChanged.
    if (clock_.Unknown() && !clock_.Editing())
        edit_->setDateTime(kUnknown);
    else if (clock_.Value().isValid() && edit_->dateTime() != clock_.Value())
        edit_->setDateTime(clock_.Value());
    applying_ = false;
    // The editor and Now follow the edit state, Upload follows a pending upload, and Edit and Set
    // to PC time follow EditEnabled.
    edit_->setEnabled(clock_.Editing());
    nowBtn_->setEnabled(clock_.Editing());
    uploadBtn_->setEnabled(clock_.UploadPending());
    editBtn_->setEnabled(clock_.EditEnabled());
    pcTimeBtn_->setEnabled(clock_.EditEnabled());
    const std::optional<qint64> drift = clock_.Drift();
    drift_->setText(drift ? DriftText(*drift, clock_.GetTexts().LanguageIndex()) : QString());
}

bool DeviceClockWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && clock_.Editing()) {
        // With the calendar open, Escape only closes it (the calendar sees the key first).
        const QCalendarWidget* calendar = edit_->calendarWidget();
        if (!calendar || !calendar->isVisible()) {
            // Goes to the Edit button's handler. Returning true keeps the editor from acting on
            // this Escape.
            clock_.EditDeviceRtcBtnClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvex
