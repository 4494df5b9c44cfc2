/*
 * Checks the text MonitorLog produces: FormatLine's layout, and a history view that pausing
 * freezes while cp1251 capture to a file continues. Also covers a history cut to its newest lines,
 * and a capture file that cannot be created without stopping logging.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "i18n/Codec1251.h"
#include "monitor/MonitorLog.h"

using namespace corvex;

TEST(MonitorLog, LineLayout) {
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 3, 7));
    // With the time flag set, a line is built as marker, spaces, dd.MM.yyyy hh:mm:ss, a tab, then
    // the text.
    EXPECT_EQ(MonitorLog::FormatLine("$$41,2,*51036", MonitorLog::kSent, true, t),
              QStringLiteral(" »»»  05.03.2024 14:03:07\t$$41,2,*51036"));
    EXPECT_EQ(MonitorLog::FormatLine("abc", MonitorLog::kDeviceText, false, t), QStringLiteral("DBG:  abc"));
    EXPECT_EQ(MonitorLog::FormatLine("x", MonitorLog::kError, true, t), QStringLiteral("      05.03.2024 14:03:07\tx"));
}

TEST(MonitorLog, PauseCaptureAndBoundedHistory) {
    QTemporaryDir dir;
    MonitorLog log;
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 3, 7));
    // A fixed clock makes the timestamps in the history and the file comparable exactly.
    log.SetClock([t] { return t; });
    // The folder "sub" does not exist yet; the file is read back below, so capture creates it.
    log.SetCapturePath(dir.filePath("sub/QVCapture.txt"));
    log.SetCaptureEnabled(true);
    log.SetPaused(true);
    log.Log(QStringLiteral("Асансьор"), MonitorLog::kReceived, true);
    EXPECT_TRUE(log.History().isEmpty());  // paused: the view stays, the capture goes on
    log.SetPaused(false);
    log.SetCaptureEnabled(false);
    // With capture off, this line reaches the history but not the file, which holds one line.
    log.Log(QStringLiteral("not captured"), QString(), true);
    EXPECT_EQ(log.History().size(), 1);

    QFile f(dir.filePath("sub/QVCapture.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(cp1251::Decode(f.readAll()),
              QStringLiteral("05.03.2024 14:03:07\t«««   05.03.2024 14:03:07\tАсансьор\r\n"));

    log.SetHistoryLimit(3);
    for (int i = 0; i < 10; ++i) log.Log(QString::number(i), QString(), false);
    // A limit of 3 after ten lines keeps 7, 8 and 9; an empty marker with no time gives two
    // leading spaces.
    EXPECT_EQ(log.History(), QStringList({"  7", "  8", "  9"}));
    log.Clear();
    EXPECT_TRUE(log.History().isEmpty());
}

TEST(MonitorLog, UnwritableCaptureIsSkippedSilently) {
    MonitorLog log;
    // This path cannot be created, yet the line still reaches the history.
    log.SetCapturePath(QStringLiteral("/proc/no/such/QVCapture.txt"));
    log.SetCaptureEnabled(true);
    log.Log(QStringLiteral("x"), QString(), false);
    EXPECT_EQ(log.History().size(), 1);
}
