#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace corvex {

// The user's log of the link: every frame sent and received and the link's own events, one
// line each, optionally appended to a capture file. The view keeps a bounded history; the
// window shows it, the command-line tool echoes it.
class MonitorLog : public QObject {
    Q_OBJECT
public:
    static const QString kSent;        // " »»» "
    static const QString kReceived;    // "«««  "
    static const QString kDeviceText;  // "DBG:"
    static const QString kError;       // five blanks
    static const QString kBadCrc;      // "Bad CRC - "

    // The history's bounds unless set otherwise; the window's view holds the same.
    static constexpr qsizetype kDefaultHistoryLines = 20000;
    // Lines are short, but a unit may send long junk lines; 4 M characters hold 20,000 lines
    // of 200 characters.
    static constexpr qsizetype kDefaultHistoryChars = 4 * 1024 * 1024;

    explicit MonitorLog(QObject* parent = nullptr);

    // marker, one blank, "dd.MM.yyyy HH:mm:ss", tab, text; without time stamp: marker, two
    // blanks, text.
    static QString FormatLine(const QString& text, const QString& marker, bool withTimestamp,
                              const QDateTime& now);
    static QString Timestamp(const QDateTime& now);

    void Log(const QString& text, const QString& marker, bool withTimestamp);

    // Lines in the view, oldest first. At most HistoryLimit() lines and HistoryCharLimit()
    // characters; older lines drop off.
    QStringList History() const;
    qsizetype HistoryLimit() const { return historyLimit_; }
    void SetHistoryLimit(qsizetype limit);
    qsizetype HistoryCharLimit() const { return historyCharLimit_; }
    void SetHistoryCharLimit(qsizetype limit);
    void Clear();

    bool Paused() const { return paused_; }
    void SetPaused(bool paused) { paused_ = paused; }

    bool CaptureEnabled() const { return captureEnabled_; }
    void SetCaptureEnabled(bool enabled) { captureEnabled_ = enabled; }
    QString CapturePath() const { return capturePath_; }
    void SetCapturePath(const QString& path) { capturePath_ = path; }
    static QString DefaultCapturePath();

    // For tests: a fixed clock.
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

signals:
    void lineAdded(const QString& line);
    void cleared();

private:
    void AppendToCapture(const QString& line, const QDateTime& now) const;

    void TrimHistory();

    std::deque<QString> history_;
    qsizetype historyLimit_ = kDefaultHistoryLines;
    qsizetype historyCharLimit_ = kDefaultHistoryChars;
    qsizetype historyChars_ = 0;
    bool paused_ = false;
    bool captureEnabled_ = false;
    QString capturePath_;
    std::function<QDateTime()> clock_;
};

}  // namespace corvex
