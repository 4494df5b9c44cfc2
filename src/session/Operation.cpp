/*
 * Holds one long action's progress, status, cancel request and single result; the setters signal
 * only on a real change.
 */
#include "session/Operation.h"

namespace corvex {

Operation::Operation(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

void Operation::SetProgress(qint64 done, qint64 total) {
    if (done == done_ && total == total_) return;
    done_ = done;
    total_ = total;
    emit progressChanged(done_, total_);
}

void Operation::SetStatus(const QString& text) {
    if (text == status_) return;
    status_ = text;
    emit statusChanged(status_);
}

void Operation::Cancel() {
    // A repeated cancel, or one after Finish, emits nothing.
    if (cancelRequested_ || Finished()) return;
    cancelRequested_ = true;
    emit cancelRequested();
}

void Operation::Finish(Outcome outcome, const QString& message, const QString& howFar) {
    if (Finished() || outcome == Outcome::Running) return;
    result_.outcome = outcome;
    result_.message = message;
    // Done clears the step; Cancelled and Failed keep the step set last.
    result_.step = outcome == Outcome::Done ? QString() : step_;
    result_.howFar = howFar;
    emit finished(result_);
}

}  // namespace corvex
