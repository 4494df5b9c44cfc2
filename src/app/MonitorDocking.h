#pragma once

#include <QObject>

class QCheckBox;
class QMainWindow;

namespace corvex {

class MonitorLog;
class TTransferViewM;

// The communication monitor beside the main window: docked on the right or floating, shown or
// hidden (Ctrl+D), and the window's width following it so that the pages keep their room. The
// script page is shown exactly while the monitor is.
class MonitorDocking : public QObject {
    Q_OBJECT
public:
    // `stateParent` holds the two hidden check boxes that keep the monitor's state with the
    // window's other settings ("DockCB", "TransferViewVisibleCB").
    MonitorDocking(QMainWindow& window, MonitorLog& log, QWidget* stateParent);
    ~MonitorDocking() override;

    TTransferViewM* Monitor() const { return monitor_; }
    bool DockChecked() const;
    void SetDockChecked(bool checked);
    bool VisibleChecked() const;
    void SetVisibleChecked(bool checked);
    // The settings folder was created at this start: the first show fits the window's width.
    void SetAdjustWidthOnLayout(bool adjust) { adjustWidthOnLayout_ = adjust; }

    // The first show of the window: the monitor as it was at the last run, the pages with the
    // width they had (0: none stored, the docked monitor brings its own width).
    void FormShow(int storedPagesWidth);
    // The window closes: the monitor's state is kept, its messages stop.
    void FormCloseQuery();
    void SaveStore();
    // Gone with the window: nothing of it is used after this.
    void Release();

    // Ctrl+D: shows or hides the monitor.
    void FormKeyPress();
    void DockMonitor(bool docked);
    void SetCaption(const QString& caption);
    bool Shown() const;
    bool DockedView() const;

private:
    void OnMonitorClosed();
    void TransferViewPUnDock();
    void TransferViewPDockDrop();
    void SetMonitorShown(bool shown, bool adjustWidth);
    void FitWidth(bool dockedBefore, bool dockedAfter, int dockWidth);
    void ShowScriptPage(bool shown);

    QMainWindow& window_;
    TTransferViewM* monitor_ = nullptr;
    QCheckBox* dockCB_ = nullptr;
    QCheckBox* transferViewVisibleCB_ = nullptr;
    bool adjustWidthOnLayout_ = false;
};

}  // namespace corvex
