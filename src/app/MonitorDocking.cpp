/*
 * Keeps a monitor dock widget on the right of the main window, and keeps two hidden check boxes in
 * step with whether it is docked and whether it is shown, so that this state is stored and
 * restored with the window's other settings. Showing, hiding, docking and a close by the user each
 * go through FitWidth. When the monitor enters or leaves docked view, FitWidth grows or shrinks
 * the window by the monitor's width, unless the window is maximized or full screen. FormShow
 * restores the last run's state at the first show. FormCloseQuery copies the live state into the
 * boxes before closing. After Release, monitor_ is null; the methods that use it without a check
 * need it to still exist.
 */
#include "app/MonitorDocking.h"

#include <QCheckBox>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>

#include "app/NamedControls.h"
#include "app/SettingsFolder.h"
#include "app/TTransferViewM.h"

namespace corvex {

MonitorDocking::MonitorDocking(QMainWindow& window, MonitorLog& log, QWidget* stateParent)
    : QObject(&window), window_(window) {
    // State only, kept with the window's other settings.
    dockCB_ = new QCheckBox(stateParent);
    dockCB_->setObjectName(QStringLiteral("DockCB"));
    // DockChecked reports docked until a stored value or SetDockChecked replaces this start value.
    dockCB_->setChecked(true);
    dockCB_->hide();
    transferViewVisibleCB_ = new QCheckBox(stateParent);
    transferViewVisibleCB_->setObjectName(QStringLiteral("TransferViewVisibleCB"));
    transferViewVisibleCB_->hide();

    // The monitor is parented to the window, but Release deletes it itself and nulls the pointer,
    // so Shown, SetCaption and the other null-checked calls see that it is gone.
    monitor_ = new TTransferViewM(log, &window);
    window.addDockWidget(Qt::RightDockWidgetArea, monitor_);
    // It stays hidden until FormShow decides from the stored visibility; its own layout state
    // comes from the monitor file in the settings folder.
    monitor_->hide();
    monitor_->LoadStore(SettingsFolder::MonitorWindowIni());
    // A dock-mode request from the monitor goes through DockMonitor, so the window's width
    // follows. Undocking by drag and docking by drop only update the check box.
    connect(monitor_, &TTransferViewM::dockModeChanged, this, &MonitorDocking::DockMonitor);
    connect(monitor_, &TTransferViewM::closedByUser, this, &MonitorDocking::OnMonitorClosed);
    connect(monitor_, &TTransferViewM::undocked, this, &MonitorDocking::TransferViewPUnDock);
    connect(monitor_, &TTransferViewM::docked, this, &MonitorDocking::TransferViewPDockDrop);
}

MonitorDocking::~MonitorDocking() { Release(); }

void MonitorDocking::Release() {
    delete monitor_;
    monitor_ = nullptr;
}

bool MonitorDocking::DockChecked() const { return dockCB_->isChecked(); }
void MonitorDocking::SetDockChecked(bool checked) { dockCB_->setChecked(checked); }
bool MonitorDocking::VisibleChecked() const { return transferViewVisibleCB_->isChecked(); }
void MonitorDocking::SetVisibleChecked(bool checked) { transferViewVisibleCB_->setChecked(checked); }
bool MonitorDocking::Shown() const { return monitor_ && !monitor_->isHidden(); }

void MonitorDocking::SetCaption(const QString& caption) {
    if (monitor_) monitor_->setWindowTitle(caption);
}

void MonitorDocking::FormShow(int storedPagesWidth) {
    // A stored pages width of zero or less means the width is fitted as the monitor appears;
    // otherwise the stored width is applied below.
    SetMonitorShown(transferViewVisibleCB_->isChecked(), storedPagesWidth <= 0);
    if (DockedView() && storedPagesWidth > 0) {
        // The pages get the width they had at the last run; the monitor takes the rest.
        const int sep = window_.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
        // Example: a window 1200 wide, pages stored at 800 and a separator of 4 give the dock 396.
        // A window 900 wide gives 96, which is under 150, so Qt's own layout is left as it is.
        const int dockWidth = window_.width() - storedPagesWidth - sep;
        if (dockWidth >= 150) window_.resizeDocks({monitor_}, {dockWidth}, Qt::Horizontal);
    }
}

void MonitorDocking::FormCloseQuery() {
    if (!monitor_) return;
    // Notifications stop first; the current visibility and dock mode then go into the check boxes
    // that are saved with the settings.
    monitor_->SetNotificationsEnabled(false);
    transferViewVisibleCB_->setChecked(!monitor_->isHidden());
    dockCB_->setChecked(monitor_->DockMode());
}

void MonitorDocking::SaveStore() {
    if (monitor_) monitor_->SaveStore();
}

void MonitorDocking::FormKeyPress() {
    if (!monitor_) return;
    // Toggles the monitor, with the window's width fitted each time.
    SetMonitorShown(monitor_->isHidden(), true);
}

bool MonitorDocking::DockedView() const {
    // A hidden monitor counts as not docked, so hiding a docked monitor gives its width back just
    // as undocking does.
    return monitor_ && !monitor_->isHidden() && !monitor_->isFloating();
}

void MonitorDocking::ShowScriptPage(bool shown) {
    // The script tab follows the monitor; NamedControls hides its tab, and nothing happens when no
    // control has that name.
    NamedControls(&window_).SetVisible(QStringLiteral("ScriptTabSheet"), shown);
}

void MonitorDocking::SetMonitorShown(bool shown, bool adjustWidth) {
    const bool before = DockedView();
    // The width is read before the change: the live width when the monitor is in docked view,
    // otherwise its remembered docked width.
    const int dockWidth = before ? monitor_->width() : monitor_->DockedWidth();
    monitor_->setVisible(shown);
    if (shown) monitor_->raise();
    transferViewVisibleCB_->setChecked(shown);
    ShowScriptPage(shown);
    if (adjustWidth || adjustWidthOnLayout_) {
        // The one-shot flag forces a fit on the first show even when FormShow asked for none. It
        // is cleared so that later shows follow only their own argument.
        adjustWidthOnLayout_ = false;
        FitWidth(before, DockedView(), dockWidth);
    }
}

void MonitorDocking::OnMonitorClosed() {
    // Already hidden; the window gives back the room the docked monitor had.
    const bool wasDocked = !monitor_->isFloating();
    transferViewVisibleCB_->setChecked(false);
    ShowScriptPage(false);
    FitWidth(wasDocked, false, monitor_->DockedWidth());
}

void MonitorDocking::DockMonitor(bool docked) {
    const bool before = DockedView();
    const int dockWidth = before ? monitor_->width() : monitor_->DockedWidth();
    monitor_->SetDocked(docked);
    dockCB_->setChecked(docked);
    // DockedView is read again after SetDocked, so the width changes only when docked view really
    // changed; docking a hidden monitor changes nothing.
    FitWidth(before, DockedView(), dockWidth);
}

void MonitorDocking::TransferViewPUnDock() { dockCB_->setChecked(false); }

void MonitorDocking::TransferViewPDockDrop() { dockCB_->setChecked(true); }

void MonitorDocking::FitWidth(bool dockedBefore, bool dockedAfter, int dockWidth) {
    QMainWindow& w = window_;
    // Nothing to do when docked view did not change, or when the window cannot take a new width.
    if (dockedBefore == dockedAfter || w.isMaximized() || w.isFullScreen()) return;
    // Example: a monitor 300 wide and a separator of 4 give a change of 304.
    const int change = dockWidth + w.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
    if (!dockedAfter) {
        // The window shrinks by that change but not below its minimum size hint: 1000 becomes 696,
        // or stays at 800 if the hint is 800.
        w.resize(qMax(w.minimumSizeHint().width(), w.width() - change), w.height());
        return;
    }
    // Grow by the monitor's width as far as the screen allows, never shrink.
    const QScreen* scr = w.screen();
    const int frameExtra = w.frameGeometry().width() - w.width();
    // Room is the screen's available width less the frame borders. With no screen, room allows the
    // full growth.
    const int room = scr ? scr->availableGeometry().width() - frameExtra : w.width() + change;
    // Example: a window 1000 wide, a change of 304 and room of 1200 give 1200; a window already
    // wider than the room keeps its width.
    w.resize(qMax(w.width(), qMin(w.width() + change, room)), w.height());
    // The dock is then set to the width it had, so the pages keep theirs.
    w.resizeDocks({monitor_}, {dockWidth}, Qt::Horizontal);
    // If the grown frame passes the screen's right edge, the window moves left until the edges
    // meet, but not past the screen's left edge.
    if (scr && w.frameGeometry().right() > scr->availableGeometry().right())
        w.move(qMax(scr->availableGeometry().left(), scr->availableGeometry().right() - w.frameGeometry().width() + 1),
               w.y());
}

}  // namespace corvex
