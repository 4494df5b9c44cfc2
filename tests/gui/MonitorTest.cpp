/*
 * Checks the transfer monitor both inside the main window and alone. In the window, Ctrl+D and
 * Escape must show or hide the monitor, the script page and TransferViewVisibleCB as one, whether
 * the monitor is docked or floating. The dock mode and floating size must also outlive the window.
 * Alone, TTransferViewM is built over a MonitorLog: it shows the log's history at once and
 * receives later entries in timed batches, or when Flush is called. It trims itself by line count
 * and by characters, wraps long lines, and its menu actions drive the log.
 */
#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "WindowFixture.h"
#include "monitor/MonitorLog.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// True only when all three agree with `shown`: the monitor's hidden flag, the script tab's
// visibility and the check box's state. A mismatch in any one fails the check. f is unused.
bool ShownTogether(WindowFixture* f, TQVServMainF& w, bool shown) {
    Q_UNUSED(f);
    auto* tabs = w.findChild<QTabWidget*>("Tabset");
    return !w.Monitor()->isHidden() == shown &&
           tabs->isTabVisible(tabs->indexOf(w.TabPage("ScriptTabSheet"))) == shown &&
           w.findChild<QCheckBox*>("TransferViewVisibleCB")->isChecked() == shown;
}

}  // namespace

TEST_F(WindowFixture, CtrlDShowsAndHidesTheMonitorAndTheScriptPageTogether) {
    TQVServMainF& w = Make();
    w.show();
    w.activateWindow();
    // The window must be active for the key click to reach its shortcut; without it the test would
    // fail for focus reasons alone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_TRUE(ShownTogether(this, w, false));

    QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(ShownTogether(this, w, true));
    // Ctrl+D brings the monitor up docked on the first start.
    EXPECT_FALSE(w.Monitor()->isFloating());

    // Escape in the docked monitor hides it as well.
    w.Monitor()->View()->setFocus();
    QTest::keyClick(w.Monitor()->View(), Qt::Key_Escape);
    EXPECT_TRUE(ShownTogether(this, w, false));

    // Also while a control of the window has the focus.
    Find("ComCBox")->setFocus();
    // The key goes to whichever widget has focus, showing that the shortcut works from a child
    // control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(ShownTogether(this, w, true));
}

TEST_F(WindowFixture, FloatingMonitorAnswersCtrlDAndEscapeItself) {
    TQVServMainF& w = Make();
    w.show();
    // FormKeyPress is called where the monitor must come up; the assertion at the second call
    // depends on it.
    w.FormKeyPress();
    auto* dockMode = Find<QCheckBox>("DockModeCB");
    dockMode->click();  // float
    ASSERT_TRUE(w.Monitor()->isFloating());
    EXPECT_FALSE(Find<QCheckBox>("DockCB")->isChecked());
    EXPECT_TRUE(Find("StayOnTopCB")->isEnabled());

    w.Monitor()->activateWindow();
    // A floating monitor is its own window, so it must be active itself before it can answer
    // Ctrl+D.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.Monitor()));
    QTest::keyClick(w.Monitor()->View(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(ShownTogether(this, w, false));

    w.FormKeyPress();
    ASSERT_TRUE(ShownTogether(this, w, true));
    w.Monitor()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.Monitor()));
    w.Monitor()->View()->setFocus();
    QTest::keyClick(w.Monitor()->View(), Qt::Key_Escape);
    EXPECT_TRUE(ShownTogether(this, w, false));

    // Back into the main window: stay-on-top has no meaning there.
    w.FormKeyPress();
    // Stay-on-top is ticked while floating so the dock step has something to clear.
    Find<QCheckBox>("StayOnTopCB")->click();
    dockMode->click();
    EXPECT_FALSE(w.Monitor()->isFloating());
    EXPECT_TRUE(Find<QCheckBox>("DockCB")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("StayOnTopCB")->isChecked());
    EXPECT_FALSE(Find("StayOnTopCB")->isEnabled());
}

TEST_F(WindowFixture, MonitorStoreKeepsDockModeAndFloatingSize) {
    {
        TQVServMainF& w = Make();
        w.show();
        w.FormKeyPress();
        Find<QCheckBox>("DockModeCB")->click();
        ASSERT_TRUE(w.Monitor()->isFloating());
        // A floating monitor with no stored size opens at 400x600.
        EXPECT_EQ(w.Monitor()->size(), QSize(400, 600));  // first start
        w.Monitor()->resize(420, 500);
        // Closing and resetting the window lets it store its state, and the second Make reads it
        // back from the per-process settings folder.
        w.close();
        window.reset();
    }
    TQVServMainF& w = Make();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_FALSE(w.Monitor()->isHidden());
    EXPECT_TRUE(w.Monitor()->isFloating());
    EXPECT_FALSE(Find<QCheckBox>("DockModeCB")->isChecked());
    EXPECT_EQ(w.Monitor()->size(), QSize(420, 500));
}

TEST(TransferView, ShowsTheHistoryItOpensWithAndStaysBoundedUnderAFlood) {
    MonitorLog log;
    log.Log(QStringLiteral("first"), MonitorLog::kDeviceText, false);
    log.Log(QStringLiteral("second"), MonitorLog::kDeviceText, false);
    TTransferViewM monitor(log);
    QPlainTextEdit* view = monitor.View();
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("DBG:  first\nDBG:  second"));

    // Enough entries to pass the line limit by 5000, all logged faster than one batch period.
    const int flood = TTransferViewM::kMaxLines + 5000;
    for (int i = 0; i < flood; ++i) log.Log(QString::number(i), MonitorLog::kDeviceText, false);
    // Nothing reaches the view line by line; the batch does.
    EXPECT_EQ(view->blockCount(), 2);
    // Three batch periods give the timer room to fire at least once under load.
    QTest::qWait(3 * TTransferViewM::kBatchMs);
    EXPECT_EQ(view->blockCount(), TTransferViewM::kMaxLines);
    // Trimming drops the oldest lines, so the last one is the flood's final number, flood - 1.
    EXPECT_EQ(view->document()->lastBlock().text(), QStringLiteral("DBG:  %1").arg(flood - 1));
}

TEST(TransferView, LongLinesAreBoundedInCharactersToo) {
    MonitorLog log;
    // The log's own history limit is raised so that only the view's character bound applies.
    log.SetHistoryCharLimit(64 * 1024 * 1024);
    TTransferViewM monitor(log);
    QPlainTextEdit* view = monitor.View();
    const QString junk(8192, QLatin1Char('x'));
    // Twice the character bound in 8192-character lines, so each round must be trimmed.
    const int lines = int(2 * TTransferViewM::kMaxChars / junk.size());
    for (int round = 0; round < 2; ++round) {  // once within one batch, once across batches
        for (int i = 0; i < lines; ++i)
            log.Log(QStringLiteral("%1 ").arg(i) + junk, MonitorLog::kReceived, false);
        monitor.Flush();
    }
    // At most the bound plus one long line and a little slack: whole lines are dropped, so one
    // line may stay past the bound.
    EXPECT_LE(view->document()->characterCount(), TTransferViewM::kMaxChars + junk.size() + 64);
    EXPECT_GT(view->document()->characterCount(), TTransferViewM::kMaxChars / 2);
    EXPECT_TRUE(view->document()->lastBlock().text().contains(QStringLiteral("%1 x").arg(lines - 1)));
    // The front is trimmed whole lines at a time, so the first block is still a long line.
    EXPECT_TRUE(view->document()->firstBlock().text().contains(QStringLiteral("xxxx")));
    // A multi-line entry leaves the view whole.
    log.Log(QStringLiteral("one\ntwo"), MonitorLog::kDeviceText, false);
    for (int i = 0; i < lines; ++i) log.Log(junk, MonitorLog::kReceived, false);
    monitor.Flush();
    // The two-line entry is pushed out whole; no orphaned second line stays behind.
    EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("two")));
}

TEST(TransferView, LongLinesDoNotScrollTheViewSideways) {
    MonitorLog log;
    TTransferViewM monitor(log);
    monitor.resize(400, 300);
    monitor.show();
    // The 3000-digit line is wider than the 400-pixel view.
    log.Log(QStringLiteral("$$164,6,") + QString(3000, QLatin1Char('5')), MonitorLog::kReceived, true);
    log.Log(QStringLiteral("short"), MonitorLog::kSent, true);
    monitor.Flush();
    QApplication::processEvents();
    // It wraps: nothing lies to the right of the view.
    EXPECT_EQ(monitor.View()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(monitor.View()->horizontalScrollBar()->value(), 0);
    // The first block is as long as the formatted line, so wrapping shows the line whole and cuts
    // nothing.
    EXPECT_EQ(monitor.View()->document()->firstBlock().text().size(),
              MonitorLog::FormatLine(QStringLiteral("$$164,6,") + QString(3000, QLatin1Char('5')), MonitorLog::kReceived,
                                     true, QDateTime::currentDateTime())
                  .size());
}

TEST(TransferView, MenuItemsDriveTheLog) {
    MonitorLog log;
    TTransferViewM monitor(log);
    auto* capture = monitor.findChild<QAction*>("CaptureToFileMI");
    auto* pause = monitor.findChild<QAction*>("PauseMI");
    auto* clear = monitor.findChild<QAction*>("ClearMI");
    auto* copy = monitor.findChild<QAction*>("N1");
    ASSERT_TRUE(capture && pause && clear && copy);
    EXPECT_TRUE(capture->isCheckable());
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));

    // The capture item is checkable, and each trigger flips the log's capture flag.
    capture->trigger();
    EXPECT_TRUE(log.CaptureEnabled());
    capture->trigger();
    EXPECT_FALSE(log.CaptureEnabled());

    log.Log(QStringLiteral("kept"), MonitorLog::kDeviceText, false);
    // Entries logged while paused are kept out of the view; after resuming, only "kept" shows.
    pause->trigger();
    log.Log(QStringLiteral("not shown"), MonitorLog::kDeviceText, false);
    pause->trigger();
    monitor.Flush();
    EXPECT_EQ(monitor.View()->toPlainText(), QStringLiteral("DBG:  kept"));

    // Clear empties both the view and the log's history.
    clear->trigger();
    EXPECT_TRUE(monitor.View()->toPlainText().isEmpty());
    EXPECT_TRUE(log.History().isEmpty());
}
