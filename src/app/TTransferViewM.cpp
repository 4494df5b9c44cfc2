/*
 * A dock widget that shows the lines of a MonitorLog. Each line is made readable and queued in
 * pending_, and a single-shot timer appends the queue to the view in one batch. shown_ remembers
 * how many text blocks and characters each shown line took, so Flush can cut the oldest lines out
 * of the document once the limits are passed. Docking and floating are mirrored in the dock-mode
 * box. The floating geometry and the docked width are kept as the user moves and resizes the
 * window, and written by SaveStore to the file that LoadStore named.
 */
#include "app/TTransferViewM.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolTip>
#include <QHelpEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "monitor/DropOldest.h"
#include "monitor/MonitorLog.h"
#include "tool/StoredPlacement.h"
#include "tool/WindowStore.h"

namespace corvex {

TTransferViewM::TTransferViewM(MonitorLog& log, QWidget* parent) : QDockWidget(parent), log_(log) {
    setObjectName(QStringLiteral("TransferViewM"));
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
    setAllowedAreas(Qt::RightDockWidgetArea);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    auto* options = new QHBoxLayout;
    options->setSpacing(16);
    dockModeCB_ = new QCheckBox(body);
    dockModeCB_->setObjectName(QStringLiteral("DockModeCB"));
    dockModeCB_->setChecked(true);
    stayOnTopCB_ = new QCheckBox(body);
    stayOnTopCB_->setObjectName(QStringLiteral("StayOnTopCB"));
    // Staying on top only means something for a floating window; OnTopLevelChanged enables the box
    // while it floats.
    stayOnTopCB_->setEnabled(false);
    options->addWidget(dockModeCB_);
    options->addWidget(stayOnTopCB_);
    options->addStretch();
    layout->addLayout(options);

    view_ = new QPlainTextEdit(body);
    view_->setObjectName(QStringLiteral("TransferView"));
    view_->setReadOnly(true);
    // Long lines (a settings dump) wrap at the view's width, so every line starts in view and
    // nothing hides to the right; the whole line is also in its tooltip and the capture file.
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filter shows the whole of a wrapped line as a tooltip over the view.
    view_->viewport()->installEventFilter(this);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Bounded in lines and characters by Flush, not by a block count of its own.
    view_->setUndoRedoEnabled(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(13);
    view_->setFont(mono);
    // The frame text starts in one column after the marker and the time stamp.
    view_->setTabStopDistance(QFontMetricsF(mono).horizontalAdvance(QLatin1Char(' ')) * 27);
    layout->addWidget(view_, 1);
    setWidget(body);

    menu_ = new QMenu(this);
    copyMI_ = new QAction(QStringLiteral("Копирай"), this);
    copyMI_->setObjectName(QStringLiteral("N1"));
    copyMI_->setShortcut(QKeySequence::Copy);
    // Together with adding the action to the view, Ctrl+C copies only while the view or its
    // children have focus.
    copyMI_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    copyMI_->setEnabled(false);
    captureMI_ = new QAction(this);
    captureMI_->setObjectName(QStringLiteral("CaptureToFileMI"));
    captureMI_->setCheckable(true);
    clearMI_ = new QAction(this);
    clearMI_->setObjectName(QStringLiteral("ClearMI"));
    pauseMI_ = new QAction(this);
    pauseMI_->setObjectName(QStringLiteral("PauseMI"));
    pauseMI_->setCheckable(true);
    menu_->addAction(copyMI_);
    menu_->addSeparator();
    menu_->addAction(captureMI_);
    menu_->addAction(clearMI_);
    menu_->addAction(pauseMI_);
    view_->addAction(copyMI_);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &TTransferViewM::ShowContextMenu);
    // The copy item is enabled only while text is selected.
    connect(view_, &QPlainTextEdit::copyAvailable, copyMI_, &QAction::setEnabled);
    connect(copyMI_, &QAction::triggered, view_, &QPlainTextEdit::copy);
    // The menu items act on the log, not on the view; a clear reaches the view back through the
    // log's cleared signal and OnCleared.
    connect(captureMI_, &QAction::toggled, this, [this](bool on) { log_.SetCaptureEnabled(on); });
    connect(pauseMI_, &QAction::toggled, this, [this](bool on) { log_.SetPaused(on); });
    connect(clearMI_, &QAction::triggered, this, [this] { log_.Clear(); });

    connect(dockModeCB_, &QCheckBox::clicked, this, &TTransferViewM::DockModeCBClick);
    connect(stayOnTopCB_, &QCheckBox::clicked, this, &TTransferViewM::StayOnTopCBClick);
    connect(this, &QDockWidget::topLevelChanged, this, &TTransferViewM::OnTopLevelChanged);

    // The first line after a flush starts the timer, and every line that arrives within kBatchMs
    // joins the same append.
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(kBatchMs);
    connect(&batchTimer_, &QTimer::timeout, this, &TTransferViewM::Flush);
    connect(&log_, &MonitorLog::lineAdded, this, &TTransferViewM::OnLineAdded);
    connect(&log_, &MonitorLog::cleared, this, &TTransferViewM::OnCleared);
    // The log's earlier lines are replayed and flushed at once, so a monitor created late shows
    // them without waiting for the timer.
    for (const QString& line : log_.History()) OnLineAdded(line);
    Flush();
}

TTransferViewM::~TTransferViewM() {
    SaveStore();
}

void TTransferViewM::LoadStore(const QString& iniPath) {
    iniPath_ = iniPath;
    QSettings s(iniPath_, QSettings::IniFormat);
    // kDefaultDockedWidth is passed to the store's read for the docked width.
    const MonitorStore stored = MonitorStore::Read(s, kDefaultDockedWidth);
    SetDockModeChecked(stored.dockMode);
    stayOnTopCB_->setChecked(stored.stayOnTop);
    dockedWidth_ = stored.dockedWidth;
    const StoredPlacement placement =
        StoredPlacement::Read(s, QStringLiteral("TransferViewM"), QSize(200, 150), QSize(400, 600),
                              [](QPoint at) { return QGuiApplication::screenAt(at); });
    floatingGeometry_ = QRect(QPoint(0, 0), placement.size);
    // Without a stored top-left, showEvent places the window beside the main window the first time
    // it floats.
    floatingPlaced_ = placement.topLeft.has_value();
    if (floatingPlaced_) floatingGeometry_.moveTopLeft(*placement.topLeft);
}

void TTransferViewM::SaveStore() {
    // Before LoadStore has given a path nothing is written, and the destructor's call does nothing
    // either.
    if (iniPath_.isEmpty()) return;
    QSettings s(iniPath_, QSettings::IniFormat);
    s.setValue(QStringLiteral("DockModeCB/Checked"), dockModeCB_->isChecked());
    s.setValue(QStringLiteral("StayOnTopCB/Checked"), stayOnTopCB_->isChecked());
    s.setValue(QStringLiteral("TransferViewM/Width"), floatingGeometry_.width());
    s.setValue(QStringLiteral("TransferViewM/Height"), floatingGeometry_.height());
    // Left and Top are written only once the window has a real position, so an unplaced window is
    // placed automatically again next time.
    if (floatingPlaced_) {
        s.setValue(QStringLiteral("TransferViewM/Left"), floatingGeometry_.left());
        s.setValue(QStringLiteral("TransferViewM/Top"), floatingGeometry_.top());
    }
    s.setValue(QStringLiteral("TransferViewM/DockedWidth"), dockedWidth_);
    s.sync();
}

bool TTransferViewM::DockMode() const {
    return dockModeCB_->isChecked();
}

void TTransferViewM::SetDockModeChecked(bool checked) {
    // A change made from code must not pass for a user choice, so the box's signals are blocked
    // for it.
    const QSignalBlocker quiet(dockModeCB_);
    dockModeCB_->setChecked(checked);
}

void TTransferViewM::SetDocked(bool docked) {
    // The flag tells OnTopLevelChanged, moveEvent and resizeEvent that the change comes from code:
    // no signal is sent and no geometry is recorded along the way.
    changingDock_ = true;
    SetDockModeChecked(docked);
    if (docked) {
        // Docking widens the allowed areas before leaving the floating state. Undocking floats
        // first and then forbids every area, so the window cannot be dropped back onto the main
        // window.
        setAllowedAreas(Qt::RightDockWidgetArea);
        setFloating(false);
    } else {
        setFloating(true);
        setAllowedAreas(Qt::NoDockWidgetArea);
    }
    // It is called directly so the floating geometry and the stay-on-top flag are applied even
    // when setFloating changed nothing.
    OnTopLevelChanged(isFloating());
    changingDock_ = false;
}

void TTransferViewM::DockModeCBClick() {
    setAllowedAreas(dockModeCB_->isChecked() ? Qt::RightDockWidgetArea : Qt::NoDockWidgetArea);
    if (notificationsEnabled_) emit dockModeChanged(dockModeCB_->isChecked());
}

void TTransferViewM::StayOnTopCBClick() {
    ApplyStayOnTop();
}

void TTransferViewM::OnTopLevelChanged(bool floating) {
    stayOnTopCB_->setEnabled(floating);
    // A docked monitor cannot stay on top on its own, so the box is unchecked as well.
    if (!floating && stayOnTopCB_->isChecked()) stayOnTopCB_->setChecked(false);
    if (changingDock_) {
        if (floating) {
            // A window floated from code returns to its remembered floating geometry.
            setGeometry(floatingGeometry_);
            ApplyStayOnTop();
        }
        return;
    }
    // Dragged out of the main window, or dropped back onto it. Out of it, it stays out until the
    // dock-mode box is checked again.
    SetDockModeChecked(!floating);
    setAllowedAreas(floating ? Qt::NoDockWidgetArea : Qt::RightDockWidgetArea);
    // The signals are sent only after a drag by the user; SetDocked returns above before reaching
    // this point.
    if (notificationsEnabled_) emit floating ? undocked() : docked();
}

void TTransferViewM::ApplyStayOnTop() {
    const bool onTop = isFloating() && stayOnTopCB_->isChecked();
    // Changing a window flag hides the window. The early return avoids a flicker when the flag
    // already matches, and a window that was shown is shown again.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    const bool wasShown = !isHidden();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasShown) show();
}

// Control characters other than tab and newline, and DEL, become their two-digit hex code in angle
// brackets, for example 0x0D becomes "<0D>". Tabs are kept for the column layout. Newlines are
// kept too, so one log line can take several blocks.
QString TTransferViewM::Readable(const QString& line) {
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        const ushort u = c.unicode();
        if ((u < 0x20 && u != '\t' && u != '\n') || u == 0x7F)
            out += QStringLiteral("<%1>").arg(u, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString TTransferViewM::LineAt(const QPoint& viewportPos) const {
    // The block is the whole logical line, not only the wrapped row under the point.
    return view_->cursorForPosition(viewportPos).block().text();
}

bool TTransferViewM::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QTextBlock block = view_->cursorForPosition(help->pos()).block();
        // Only a line that does not fit on one row needs it.
        if (block.isValid() && block.layout() && block.layout()->lineCount() > 1)
            QToolTip::showText(help->globalPos(), block.text(), view_->viewport());
        else
            QToolTip::hideText();
        // The event is consumed either way, so no other tooltip appears over the view.
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

void TTransferViewM::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    // A view that was hidden opens at the start of its lines.
    view_->horizontalScrollBar()->setValue(0);
    // Only a floating window that has no position yet is placed here.
    if (!isFloating() || floatingPlaced_) return;
    // First time on its own: beside the main window, inside the screen.
    QRect g = floatingGeometry_;
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect frame = main ? main->frameGeometry() : QRect();
    QScreen* screen = main ? main->screen() : QGuiApplication::primaryScreen();
    // A fixed area stands in when no screen can be found.
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1400, 1000);
    // The window goes 8 pixels right of the main window's frame, level with its top. It is clamped
    // right and bottom first, then left and top, so a window larger than the screen keeps its
    // top-left corner visible. For example, with a 400-wide window, a screen ending at 1919 and a
    // main frame ending at 1700, the left edge becomes 1708, the right edge 2107, and after
    // moveRight(1919) the left edge is 1520.
    g.moveTopLeft(QPoint(frame.right() + 8, frame.top()));
    if (g.right() > avail.right()) g.moveRight(avail.right());
    if (g.bottom() > avail.bottom()) g.moveBottom(avail.bottom());
    if (g.left() < avail.left()) g.moveLeft(avail.left());
    if (g.top() < avail.top()) g.moveTop(avail.top());
    floatingPlaced_ = true;
    setGeometry(g);
    floatingGeometry_ = g;
}

void TTransferViewM::keyPressEvent(QKeyEvent* event) {
    // Only a plain Esc closes the window; Esc with modifiers goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDockWidget::keyPressEvent(event);
}

void TTransferViewM::closeEvent(QCloseEvent* event) {
    QDockWidget::closeEvent(event);
    // closedByUser is sent only when the close was accepted.
    if (event->isAccepted() && notificationsEnabled_) emit closedByUser();
}

void TTransferViewM::moveEvent(QMoveEvent* event) {
    QDockWidget::moveEvent(event);
    // Moves are recorded only while the window floats, is visible and is not in the middle of
    // SetDocked, so docking does not overwrite the floating position.
    if (isFloating() && isVisible() && !changingDock_) {
        floatingGeometry_ = geometry();
        floatingPlaced_ = true;
    }
}

void TTransferViewM::resizeEvent(QResizeEvent* event) {
    QDockWidget::resizeEvent(event);
    if (!isVisible() || changingDock_) return;
    // A floating window keeps its whole geometry; a docked one keeps only its width.
    if (isFloating())
        floatingGeometry_ = geometry();
    else
        dockedWidth_ = width();
}

void TTransferViewM::OnLineAdded(const QString& raw) {
    const QString line = Readable(raw);
    pending_.append(line);
    // The count uses the readable form, which is longer than the raw line when codes are expanded.
    pendingChars_ += line.size();
    // More than the view can hold is dropped before it reaches the view.
    DropOldest(pending_, pendingChars_, kMaxLines, kMaxChars);
    // The timer is started only when idle, so a steady stream is still flushed every kBatchMs
    // instead of waiting for a pause.
    if (!batchTimer_.isActive()) batchTimer_.start();
}

void TTransferViewM::OnCleared() {
    pending_.clear();
    pendingChars_ = 0;
    shown_.clear();
    shownChars_ = 0;
    // The timer is stopped so no flush of old lines follows the clear.
    batchTimer_.stop();
    view_->clear();
}

void TTransferViewM::Flush() {
    batchTimer_.stop();
    if (pending_.isEmpty()) return;
    QScrollBar* bar = view_->verticalScrollBar();
    QScrollBar* across = view_->horizontalScrollBar();
    // A bar within one step of its maximum counts as following the end.
    const bool atEnd = bar->value() >= bar->maximum() - 1;
    const int column = across->value();
    // Each queued line starts a new block. A line with n newlines takes n+1 blocks, and that count
    // is kept in shown_ so trimming removes exactly its blocks: "A\nB" takes 2.
    view_->appendPlainText(pending_.join(QLatin1Char('\n')));
    for (const QString& line : pending_) {
        shown_.push_back({int(line.count(QLatin1Char('\n'))) + 1, line.size()});
        shownChars_ += line.size();
    }
    pending_.clear();
    pendingChars_ = 0;
    // The oldest lines leave the view once it holds too many lines or characters.
    int dropBlocks = 0;
    // Each shown line removed from the front adds its block count. Dropping a 1-block line and a
    // 2-block line gives dropBlocks 3.
    DropOldest(
        shown_, shownChars_, kMaxLines, kMaxChars, [](const Shown& s) { return s.chars; },
        [&dropBlocks](const Shown& s) { dropBlocks += s.blocks; });
    if (dropBlocks > 0) {
        QTextCursor cut(view_->document());
        cut.movePosition(QTextCursor::Start);
        // The selection runs from the start of the document over dropBlocks blocks, and all of it
        // is removed.
        cut.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, dropBlocks);
        cut.removeSelectedText();
    }
    // Someone reading older lines is not pulled away from them.
    if (atEnd) bar->setValue(bar->maximum());
    // The horizontal position is put back because appending and cutting can move it.
    across->setValue(column);
}

void TTransferViewM::ShowContextMenu(const QPoint& pos) {
    // The menu opens at the click point, mapped from view to screen coordinates.
    menu_->exec(view_->mapToGlobal(pos));
}

}  // namespace corvex
