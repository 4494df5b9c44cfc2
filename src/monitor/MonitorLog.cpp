/*
 * Formats each logged line with its marker and an optional time stamp. It keeps the line in a
 * deque bounded both in lines and in total characters, and appends it to the capture file when
 * capture is on. Log is the only way in: it reads the clock once, so the history line and the file
 * line share one time. Pausing stops the history and lineAdded but not the capture.
 */
#include "monitor/MonitorLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "i18n/Codec1251.h"
#include "monitor/DropOldest.h"

namespace corvex {

const QString MonitorLog::kSent = QStringLiteral(" »»» ");
const QString MonitorLog::kReceived = QStringLiteral("«««  ");
const QString MonitorLog::kDeviceText = QStringLiteral("DBG:");
const QString MonitorLog::kError = QStringLiteral("     ");
const QString MonitorLog::kBadCrc = QStringLiteral("Bad CRC - ");

MonitorLog::MonitorLog(QObject* parent)
    : QObject(parent), capturePath_(DefaultCapturePath()), clock_([] { return QDateTime::currentDateTime(); }) {}

QString MonitorLog::Timestamp(const QDateTime& now) {
    return now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString MonitorLog::FormatLine(const QString& text, const QString& marker, bool withTimestamp,
                               const QDateTime& now) {
    if (withTimestamp) return marker + QLatin1Char(' ') + Timestamp(now) + QLatin1Char('\t') + text;
    return marker + QStringLiteral("  ") + text;
}

QString MonitorLog::DefaultCapturePath() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Falls back to the home folder when the platform gives no application data folder.
    return QDir(dir.isEmpty() ? QDir::homePath() : dir).filePath(QStringLiteral("QVCapture.txt"));
}

void MonitorLog::Log(const QString& text, const QString& marker, bool withTimestamp) {
    const QDateTime now = clock_();
    const QString line = FormatLine(text, marker, withTimestamp, now);
    if (!paused_) {
        history_.push_back(line);
        // historyChars_ must stay the sum of the kept lines' lengths, since TrimHistory subtracts
        // each dropped line from it.
        historyChars_ += line.size();
        TrimHistory();
        emit lineAdded(line);
    }
    if (captureEnabled_) AppendToCapture(line, now);
}

void MonitorLog::AppendToCapture(const QString& line, const QDateTime& now) const {
    // Opened and closed for every line so that the file is complete whatever happens later.
    QFile file(capturePath_);
    QDir().mkpath(QFileInfo(capturePath_).absolutePath());
    // A file that cannot be opened loses the line without any report.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    // Messages in Lithuanian keep their words readable in the 8-bit file.
    file.write(cp1251::EncodeFolded(QString(Timestamp(now) + QLatin1Char('\t') + line + QStringLiteral("\r\n"))));
    file.close();
}

QStringList MonitorLog::History() const { return QStringList(history_.begin(), history_.end()); }

void MonitorLog::SetHistoryLimit(qsizetype limit) {
    // Example: a limit of 0 becomes 1, which keeps only the newest line.
    historyLimit_ = qMax<qsizetype>(1, limit);
    TrimHistory();
}

void MonitorLog::SetHistoryCharLimit(qsizetype limit) {
    historyCharLimit_ = qMax<qsizetype>(1, limit);
    TrimHistory();
}

// The newest line always stays, however long.
void MonitorLog::TrimHistory() {
    // Example: with a limit of 3 lines, a fourth line makes the oldest leave and the total drop by
    // its length.
    DropOldest(history_, historyChars_, historyLimit_, historyCharLimit_);
}

void MonitorLog::Clear() {
    history_.clear();
    historyChars_ = 0;
    emit cleared();
}

}  // namespace corvex
