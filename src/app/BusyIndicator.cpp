/*
 * Shows a spinning arc while SetRunning(true) holds and, beside it, a progress bar and a Stop
 * button for the latest operation the watched session started. The timer moves the angle and
 * repaints, but paintEvent draws only while running. The widget is visible while the arc runs or
 * an operation is held. UpdateVisibility also calls updateGeometry, so the layout reads sizeHint
 * again; that hint widens by the bar and the button only while an operation is held. The bar and
 * button only ever appear after Watch has connected a session.
 */
#include "app/BusyIndicator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>

#include "session/Operation.h"
#include "session/Session.h"

namespace corvex {
namespace {
// Side in pixels of the square strip the arc is drawn in; it is also the left margin before the
// bar (plus 4) and the bar's maximum height.
constexpr int kArc = 18;
}  // namespace

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    timer_.setInterval(60);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Steps of 30 degrees every 60 ms: twelve ticks per turn, a full turn in 720 ms.
        angle_ = (angle_ + 30) % 360;
        update();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kArc + 4, 0, 0, 0);
    row->setSpacing(4);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("OperationProgress"));
    bar_->setFixedWidth(90);
    bar_->setMaximumHeight(kArc);
    bar_->setTextVisible(true);
    stop_ = new QToolButton(this);
    stop_->setObjectName(QStringLiteral("StopOperationBtn"));
    stop_->setText(QStringLiteral("Stop"));
    connect(stop_, &QToolButton::clicked, this, [this] {
        // The QPointer is null once the operation is destroyed, so a late click cancels nothing.
        // The button stays disabled until the next operation starts, so a second click cannot
        // cancel again.
        if (operation_) operation_->Cancel();
        stop_->setEnabled(false);
    });
    row->addWidget(bar_);
    row->addWidget(stop_);
    bar_->hide();
    stop_->hide();
    hide();
}

QSize BusyIndicator::sizeHint() const {
    if (!operation_) return {kArc, kArc};
    // Arc strip, 4-pixel margin, the bar's fixed 90, 4 spacing, then the button: with a 50-pixel
    // button, 18+4+90+4+50 = 166 wide.
    return {kArc + 4 + bar_->width() + 4 + stop_->sizeHint().width(), qMax(kArc, stop_->sizeHint().height())};
}

void BusyIndicator::Watch(Session& session) {
    session_ = &session;
    connect(&session, &Session::operationStarted, this, &BusyIndicator::OnOperationStarted);
}

void BusyIndicator::OnOperationStarted(Operation* op) {
    operation_ = op;
    // Without a session from Watch, the caption falls back to "Stop" and there is no tooltip.
    stop_->setText(session_ ? session_->Tx(1300) : QStringLiteral("Stop"));
    stop_->setToolTip(session_ ? session_->Tx(1301) : QString());
    stop_->setEnabled(true);
    // Shown in per mille: Done 250 of Total 1000 gives 250, and a Done beyond Total is clamped to
    // 1000. A range of 0..0 makes QProgressBar show a busy bar.
    const auto show = [this] {
        if (!operation_) return;
        const qint64 total = operation_->Total();
        // Unknown total: the bar runs as a busy bar.
        bar_->setRange(0, total > 0 ? 1000 : 0);
        if (total > 0) bar_->setValue(int(qBound(qint64(0), operation_->Done() * 1000 / total, qint64(1000))));
        bar_->setToolTip(operation_->Status());
    };
    show();
    connect(op, &Operation::progressChanged, this, show);
    connect(op, &Operation::statusChanged, this, show);
    connect(op, &Operation::finished, this, &BusyIndicator::OnOperationEnded);
    // destroyed also ends the display when an operation is deleted without emitting finished.
    connect(op, &QObject::destroyed, this, &BusyIndicator::OnOperationEnded);
    bar_->show();
    stop_->show();
    UpdateVisibility();
}

void BusyIndicator::OnOperationEnded() {
    // An end signal from an older operation is ignored once a newer one is held. The display is
    // cleared when the sender is the current operation or when the pointer is already null.
    if (sender() != operation_ && operation_) return;
    operation_ = nullptr;
    bar_->hide();
    stop_->hide();
    UpdateVisibility();
}

void BusyIndicator::SetRunning(bool running) {
    running_ = running;
    if (running)
        timer_.start();
    else
        timer_.stop();
    UpdateVisibility();
}

void BusyIndicator::UpdateVisibility() {
    updateGeometry();
    setVisible(running_ || operation_);
    update();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
    // Visible for an operation alone, the arc strip stays blank and serves as the layout's left
    // margin.
    if (!running_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With height 30, side = 18 - 4 = 14 and the circle's left edge is (18 - 14) / 2 = 2, centred
    // in the strip.
    const int side = qMin(kArc, height()) - 4;
    const QRectF r((kArc - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setPen(QPen(palette().color(QPalette::Mid), 2));
    p.drawEllipse(r);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2.5, Qt::SolidLine, Qt::RoundCap));
    // QPainter angles are in sixteenths of a degree; the negative start turns the 100-degree arc
    // clockwise as angle_ grows, over the grey full circle.
    p.drawArc(r, -angle_ * 16, 100 * 16);
}

}  // namespace corvex
