#pragma once

#include <QDockWidget>
#include <QRect>
#include <QStringList>
#include <QTimer>

#include <deque>

#include "monitor/MonitorLog.h"

class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;

namespace corvex {


// The communication monitor: every line sent and received and the link's events. It docks on
// the right of the main window or floats as its own window, and is hidden by default. Lines
// arrive in batches on a short timer into a bounded view, so a flood of traffic never freezes
// the window.
class TTransferViewM : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kBatchMs = 50;
    // The view holds at most this many lines and characters; the oldest go first.
    static constexpr int kMaxLines = int(MonitorLog::kDefaultHistoryLines);
    static constexpr qsizetype kMaxChars = MonitorLog::kDefaultHistoryChars;
    static constexpr int kDefaultDockedWidth = 460;

    TTransferViewM(MonitorLog& log, QWidget* parent = nullptr);
    ~TTransferViewM() override;

    // Store "QVToolTransferView.ini": dock mode, stay on top, floating geometry.
    void LoadStore(const QString& iniPath);
    void SaveStore();

    bool DockMode() const;
    // Docks into the main window or floats, without notifying.
    void SetDocked(bool docked);
    // Sets the dock-mode box without notifying.
    void SetDockModeChecked(bool checked);
    void SetNotificationsEnabled(bool enabled) { notificationsEnabled_ = enabled; }
    bool NotificationsEnabled() const { return notificationsEnabled_; }
    int DockedWidth() const { return dockedWidth_; }
    // Lines still waiting for the next batch go into the view now.
    void Flush();
    QPlainTextEdit* View() const { return view_; }
    // A line as the view shows it: control bytes (the settings dump's separators, a stray
    // carriage return) become readable marks such as "<1E>"; tabs and line breaks stay.
    static QString Readable(const QString& line);
    // The whole line under a point of the view, for its tooltip.
    QString LineAt(const QPoint& viewportPos) const;

signals:
    // The dock-mode box was clicked.
    void dockModeChanged(bool docked);
    // Dragged out of the main window or dropped back onto it.
    void undocked();
    void docked();
    // Closed by its close button or Escape.
    void closedByUser();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StayOnTopCBClick();
    void DockModeCBClick();
    void OnTopLevelChanged(bool floating);
    void ApplyStayOnTop();
    void OnLineAdded(const QString& line);
    void OnCleared();
    void ShowContextMenu(const QPoint& pos);

    MonitorLog& log_;
    QPlainTextEdit* view_ = nullptr;
    QCheckBox* dockModeCB_ = nullptr;
    QCheckBox* stayOnTopCB_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* copyMI_ = nullptr;
    QAction* captureMI_ = nullptr;
    QAction* clearMI_ = nullptr;
    QAction* pauseMI_ = nullptr;
    QStringList pending_;
    qsizetype pendingChars_ = 0;
    // Per line in the view: its blocks (a line may hold line breaks) and characters.
    struct Shown {
        int blocks;
        qsizetype chars;
    };
    std::deque<Shown> shown_;
    qsizetype shownChars_ = 0;
    QTimer batchTimer_;
    QString iniPath_;
    QRect floatingGeometry_{0, 0, 400, 600};
    bool floatingPlaced_ = false;  // a position of the floating window is known
    int dockedWidth_ = kDefaultDockedWidth;
    bool notificationsEnabled_ = true;
    bool changingDock_ = false;
};

}  // namespace corvex
