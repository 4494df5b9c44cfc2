#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace corvex {

class Operation;
class Session;

// Signs of life on stderr while the unit is waited for: the progress of the session's running
// operation (one line redrawn in place on a terminal, a line per 10 % otherwise) and
// "waiting for the unit on PORT..." after a second without a word from the unit while it is
// waited for (an operation, the link being set up, a request).
class CliProgress : public QObject {
    Q_OBJECT
public:
    static constexpr int kSilenceMs = 1000;

    CliProgress(Session& session, bool terminal, std::FILE* out = stderr, QObject* parent = nullptr);
    ~CliProgress() override;

    // Ends a line drawn in place before other text goes to the terminal.
    static void BreakLine();

private:
    void OnStarted(Operation* op);
    void OnProgress();
    void OnFinished();
    void Traffic();
    void Silence();
    // The unit is waited for: an operation runs, the link is being set up or a request waits.
    bool Watching() const;
    void Print(const QString& text, bool inPlace);
    void EndLine();

    Session& session_;
    bool terminal_;
    std::FILE* out_;
    QPointer<Operation> op_;
    QTimer silence_;
    int lastTenth_ = -1;  // with a total: the last tenth printed
    // With no total and no terminal: the count at which the next line is printed, on the scale
    // 1, 2, 5, 10, 20, 50, ... so that a log gets a few lines however long the count grows
    // (a line per page of a million events would be 5,000 lines).
    qint64 nextUnknownLine_ = 1;
    bool lineOpen_ = false;
    bool connecting_ = false;
    bool requestWaiting_ = false;
};

}  // namespace corvex
