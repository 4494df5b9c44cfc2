/*
 * A row of tool buttons and labels that mirrors VoiceRecorder's control state. Each button click
 * is forwarded to the matching recorder method, and each controlsChanged signal from the recorder
 * runs Apply, which copies the enabled, visible and size fields onto the widgets. While the
 * recorder reports recording, a label the size of the record button shows a dot that a 500 ms
 * timer switches between bright and dark red. Retranslate, also run on every show, refreshes the
 * tooltips and then reapplies the state, so the size text follows the current language.
 */
#include "app/VoiceRecorderWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include "i18n/Texts.h"
#include "voice/VoiceRecorder.h"

namespace corvex {
namespace {

// A circle inset 2 pixels on a transparent square, outlined in a darker shade (factor 150) of its
// fill; side 16 gives a 12-pixel circle.
QPixmap Dot(const QColor& c, int side = 16) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.darker(150), 1));
    p.setBrush(c);
    p.drawEllipse(QRectF(2, 2, side - 4, side - 4));
    return pm;
}

// The object name lets findChild reach the button by name.
QToolButton* Button(const char* name, const QIcon& icon) {
    auto* b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setIcon(icon);
    b->setIconSize(QSize(18, 18));
    b->setAutoRaise(false);
    return b;
}

}  // namespace

VoiceRecorderWidget::VoiceRecorderWidget(VoiceRecorder& recorder, QWidget* parent)
    : QWidget(parent), recorder_(recorder) {
    setObjectName(QStringLiteral("VoiceRecorderP"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    start_ = Button("StartRecordingBtn", QIcon(Dot(QColor(0xD0, 0x20, 0x20))));
    recording_ = new QLabel;
    recording_->setObjectName(QStringLiteral("SndRecordingImg"));
    // Sized as the record button, so swapping one for the other leaves the row still.
    recording_->setFixedSize(start_->sizeHint());
    recording_->setAlignment(Qt::AlignCenter);
    recording_->hide();
    play_ = Button("PlayRecordBtn", style()->standardIcon(QStyle::SP_MediaPlay));
    stop_ = Button("StopRecPlayBtn", style()->standardIcon(QStyle::SP_MediaStop));
    delete_ = Button("DelRecordBtn", style()->standardIcon(QStyle::SP_TrashIcon));
    size_ = new QLabel;
    size_->setObjectName(QStringLiteral("SndFileSizeL"));
    // Wide enough for a seven-digit count, so the buttons do not move as the recording grows.
    size_->setMinimumWidth(size_->fontMetrics().horizontalAdvance(QStringLiteral("9999999 bytes")));
    for (QWidget* w : {static_cast<QWidget*>(start_), static_cast<QWidget*>(recording_),
                       static_cast<QWidget*>(play_), static_cast<QWidget*>(stop_), static_cast<QWidget*>(delete_),
                       static_cast<QWidget*>(size_)})
        row->addWidget(w);
    row->addStretch(1);

    blink_ = new QTimer(this);
    blink_->setInterval(500);
    connect(blink_, &QTimer::timeout, this, [this] {
        // Static, so the two pixmaps are built once and shared by every widget of this class.
        static const QPixmap on = Dot(Qt::red), off = Dot(QColor(0x80, 0x20, 0x20));
        // The phase lives in the label's "lit" property; an unset property reads false, so the
        // first tick chooses the bright dot.
        const bool lit = !recording_->property("lit").toBool();
        recording_->setProperty("lit", lit);
        recording_->setPixmap(lit ? on : off);
    });

    connect(start_, &QToolButton::clicked, this, [this] { recorder_.StartRecordingBtnClick(); });
    connect(play_, &QToolButton::clicked, this, [this] { recorder_.PlayRecordBtnClick(); });
    connect(stop_, &QToolButton::clicked, this, [this] { recorder_.StopRecPlayBtnClick(); });
    connect(delete_, &QToolButton::clicked, this, [this] { recorder_.DelRecordBtnClick(); });
    connect(&recorder_, &VoiceRecorder::controlsChanged, this, &VoiceRecorderWidget::Apply);
    Retranslate();
}

void VoiceRecorderWidget::Retranslate() {
    const int lang = recorder_.GetTexts().LanguageIndex();
    start_->setToolTip(Texts::Text(1219, lang));
    play_->setToolTip(Texts::Text(1220, lang));
    stop_->setToolTip(Texts::Text(1201, lang));
    delete_->setToolTip(Texts::Text(1221, lang));
    Apply();
}

void VoiceRecorderWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Retranslate also refreshes the state, so a language changed while hidden shows on the next
    // show.
    Retranslate();
}

QString VoiceRecorderWidget::SizeText(const VoiceRecorder::Controls& c) const {
    using Size = VoiceRecorder::Controls::Size;
    const int lang = recorder_.GetTexts().LanguageIndex();
    switch (c.size) {
        case Size::None: return {};
        case Size::NoFile: return Texts::Text(1218, lang);
        // The number and text 1217 are joined with no space of their own.
        case Size::Bytes: return QString::number(c.bytes) + Texts::Text(1217, lang);
        case Size::Unknown: return QStringLiteral("?");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

void VoiceRecorderWidget::Apply() {
    const VoiceRecorder::Controls& c = recorder_.GetControls();
    start_->setEnabled(c.startEnabled);
    start_->setVisible(c.startVisible);
    play_->setEnabled(c.playEnabled);
    stop_->setEnabled(c.stopEnabled);
    delete_->setEnabled(c.deleteEnabled);
    size_->setText(SizeText(c));
    recording_->setVisible(c.recordingShown);
    // Starts only when not already running, so each controlsChanged during a recording leaves the
    // blink phase alone; the dot is bright at once rather than after the first 500 ms tick.
    if (c.recordingShown && !blink_->isActive()) {
        recording_->setPixmap(Dot(Qt::red));
        blink_->start();
    } else if (!c.recordingShown) {
        blink_->stop();
    }
}

}  // namespace corvex
