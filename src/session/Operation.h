#pragma once

#include <QObject>
#include <QString>

namespace corvex {

// One long action of the tool (read all, upload all, the phone table, a configuration file, the
// event download, a firmware update): progress as done/total, a short status text, a cancel
// asked for by the user and honoured between requests, and one result at its end. The window
// (progress bar, Stop) and the command line (progress line, Ctrl+C) observe it the same way.
class Operation : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Running, Done, Cancelled, Failed };
    Q_ENUM(Outcome)

    struct Result {
        Outcome outcome = Outcome::Running;
        QString message;  // what the user is told
        QString step;     // the step that failed or was cancelled
        QString howFar;   // what was already done ("7 of 18 groups written")
    };

    static constexpr qint64 kUnknownTotal = -1;

    explicit Operation(QString name, QObject* parent = nullptr);

    QString Name() const { return name_; }
    qint64 Done() const { return done_; }
    qint64 Total() const { return total_; }
    QString Status() const { return status_; }

    void SetProgress(qint64 done, qint64 total);
    void SetStatus(const QString& text);
    // The step running now; a failure or cancel without a step of its own names this one.
    void SetStep(const QString& step) { step_ = step; }
    QString Step() const { return step_; }

    // Asked by the user; the work sees it between requests and ends as Cancelled.
    void Cancel();
    bool CancelRequested() const { return cancelRequested_; }

    // The single end of the operation; later calls are ignored.
    void Finish(Outcome outcome, const QString& message = {}, const QString& howFar = {});
    bool Finished() const { return result_.outcome != Outcome::Running; }
    const Result& GetResult() const { return result_; }

signals:
    void progressChanged(qint64 done, qint64 total);
    void statusChanged(const QString& text);
    void cancelRequested();
    void finished(const corvex::Operation::Result& result);

private:
    QString name_;
    QString status_;
    QString step_;
    qint64 done_ = 0;
    qint64 total_ = kUnknownTotal;
    bool cancelRequested_ = false;
    Result result_;
};

}  // namespace corvex

Q_DECLARE_METATYPE(corvex::Operation::Result)
