/*
 * Shows signs of life for the session on one stream. The constructor wires the session's signals:
 * a starting operation gets its progress, status and finished signals attached, while link state,
 * channel busyness and monitor lines decide whether the single-shot silence timer runs. Each sign
 * of life restarts that timer, so Silence fires only after kSilenceMs with nothing heard while
 * Watching holds. Print either redraws one open line in place or closes it and writes a full line;
 * BreakLine lets other code close the open line through this thread's active instance.
 */
#include "cli/CliProgress.h"

#include <climits>

#include "link/CommandChannel.h"
#include "monitor/MonitorLog.h"
#include "session/Operation.h"
#include "session/Session.h"

namespace corvex {
namespace {
// Each new instance takes this over; the destructor clears it only while it still points at that
// instance.
thread_local CliProgress* active = nullptr;  // the one drawing in this thread
}  // namespace

CliProgress::CliProgress(Session& session, bool terminal, std::FILE* out, QObject* parent)
    : QObject(parent), session_(session), terminal_(terminal), out_(out) {
    active = this;
    silence_.setSingleShot(true);
    silence_.setInterval(kSilenceMs);
    connect(&silence_, &QTimer::timeout, this, &CliProgress::Silence);
    connect(&session, &Session::operationStarted, this, &CliProgress::OnStarted);
    // Entering Connecting starts the timer; leaving it stops the timer only when no operation or
    // request is still watched.
    connect(&session, &Session::linkStateChanged, this, [this](Session::LinkState state) {
        connecting_ = state == Session::LinkState::Connecting;
        if (connecting_)
            silence_.start();
        else if (!Watching())
            silence_.stop();
    });
    // A request waiting for its answer, also outside an operation (a settings dump, a script).
    connect(&session.Channel(), &CommandChannel::busyChanged, this, [this](bool busy) {
        requestWaiting_ = busy;
        // An already running countdown is kept rather than restarted, so a request that begins
        // during silence does not push the notice back.
        if (busy && !silence_.isActive())
            silence_.start();
        else if (!Watching())
            silence_.stop();
    });
    // Every line from the unit is a sign of life, whatever it says.
    connect(&session.Monitor(), &MonitorLog::lineAdded, this, [this](const QString& line) {
        // Only lines with these two prefixes restart the timer; the tool's own sent lines do not
        // count as the unit speaking.
        if (line.startsWith(MonitorLog::kReceived) || line.startsWith(MonitorLog::kDeviceText)) Traffic();
    });
}

CliProgress::~CliProgress() {
    // Terminates a line left open by an in-place redraw, so the shell prompt does not land after
    // it.
    EndLine();
    if (active == this) active = nullptr;
}

void CliProgress::BreakLine() {
    if (active) active->EndLine();
}

void CliProgress::OnStarted(Operation* op) {
    // Closes the previous operation's open line and resets the counters, so the new operation
    // prints again from the first tenth and count 1.
    EndLine();
    op_ = op;
    lastTenth_ = -1;
    nextUnknownLine_ = 1;
    connect(op, &Operation::progressChanged, this, &CliProgress::OnProgress);
    connect(op, &Operation::statusChanged, this, &CliProgress::OnProgress);
    connect(op, &Operation::finished, this, &CliProgress::OnFinished);
    silence_.start();
}

void CliProgress::OnProgress() {
    // Ignores signals from an earlier operation still connected; op_ also turns null if its
    // operation is destroyed.
    if (!op_ || sender() != op_) return;
    silence_.start();
    const qint64 done = op_->Done(), total = op_->Total();
    const QString status = op_->Status().isEmpty() ? QString() : QStringLiteral(" %1").arg(op_->Status());
    if (total <= 0) {
        if (terminal_)
            Print(QStringLiteral("%1: %2 so far%3").arg(op_->Name()).arg(done).arg(status), true);
        else if (done >= nextUnknownLine_) {
            // Jumps the threshold past done in one go, printing once. With next 1 and done 7:
            // 1→2→5→10, so the next line waits for 10; with next 10 and done 20: 10→20→50.
            while (nextUnknownLine_ <= done) {
                // The largest power of ten not above v: 1 for 7, 100 for 500.
                const qint64 decade = [](qint64 v) {
                    qint64 d = 1;
                    while (d * 10 <= v) d *= 10;
                    return d;
                }(nextUnknownLine_);
                const qint64 lead = nextUnknownLine_ / decade;
                nextUnknownLine_ = (lead == 1 ? 2 : lead == 2 ? 5 : 10) * decade;
            }
            Print(QStringLiteral("%1: %2 so far").arg(op_->Name()).arg(done), false);
        }
        return;
    }
    // Clamped to 0..100, so done above total shows 100 %.
    const int percent = int(qBound(qint64(0), done * 100 / total, qint64(100)));
    if (terminal_) {
        Print(QStringLiteral("%1: %2% (%3 of %4)%5").arg(op_->Name()).arg(percent).arg(done).arg(total).arg(status), true);
        return;
    }
    // Without a terminal (a log, a script), a line at every tenth.
    const int tenth = percent / 10;
    // With 37 % the tenth is 3; a later 39 % prints nothing, and the first call always prints
    // because lastTenth_ starts at -1.
    if (tenth <= lastTenth_) return;
    lastTenth_ = tenth;
    // Shows the tenth, not the exact percent: 37 % prints as 30 %.
    Print(QStringLiteral("%1: %2% (%3 of %4)").arg(op_->Name()).arg(tenth * 10).arg(done).arg(total), false);
}

void CliProgress::OnFinished() {
    if (sender() != op_) return;
    EndLine();
    op_ = nullptr;
    // The timer keeps running while the link is set up or a request waits.
    if (!Watching()) silence_.stop();
}

bool CliProgress::Watching() const { return op_ || connecting_ || requestWaiting_; }

void CliProgress::Traffic() {
    if (Watching()) silence_.start();
}

// The timer is single-shot, so one notice per silence; another needs a sign of life or a new wait
// to start the timer again.
void CliProgress::Silence() {
    if (!Watching()) return;
    const QString port = session_.PortName();
    EndLine();
    Print(QStringLiteral("waiting for the unit on %1...").arg(port.isEmpty() ? QStringLiteral("the port") : port), false);
}

void CliProgress::Print(const QString& text, bool inPlace) {
    if (inPlace) {
        // Carriage return and erase-to-end-of-line redraw the same row; lineOpen_ records that the
        // cursor stands after text with no newline.
        std::fprintf(out_, "\r\033[K%s", qUtf8Printable(text));
        lineOpen_ = true;
    } else {
        EndLine();
        std::fprintf(out_, "%s\n", qUtf8Printable(text));
    }
    std::fflush(out_);
}

void CliProgress::EndLine() {
    if (!lineOpen_) return;
    lineOpen_ = false;
    std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace corvex
