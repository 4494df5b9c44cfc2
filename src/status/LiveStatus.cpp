/*
 * Registers command 40 with the session's dispatcher, so every status line, whether requested or
 * sent unprompted, reaches ApplyStatusLine, which decodes it with StatusFrame::Apply against the
 * unit's versions. The buttons send their requests over the session's channel.
 */
#include "status/LiveStatus.h"

#include "session/Session.h"

namespace corvex {

LiveStatus::LiveStatus(Session& session, QObject* parent) : QObject(parent), session_(session) {
    session_.GetDispatcher().Register(40, [this](const FrameFields& f) { ApplyStatusLine(f.Line()); });
}

bool LiveStatus::ApplyStatusLine(QByteArrayView line) {
    // Apply counts each frame it accepts as either applied or broken, so an unchanged sum means
    // the line was no frame.
    const int before = state_.framesApplied + state_.framesBroken;
    const bool complete = StatusFrame::Apply(line, session_.Identity().GetVersions(), state_);
    // A line that is no frame at all changes nothing and tells nobody.
    if (state_.framesApplied + state_.framesBroken != before) {
        emit statusChanged();
        emit frameReceived(complete);
    }
    return complete;
}

bool LiveStatus::ReadStatusBtnClick() {
    Session::BusyGuard busy(session_);
    emit templateNoticesHideRequested();
    CommandChannel& ch = session_.Channel();
    return ch.SendRequest(ch.BuildRequest(41), 40);
}

bool LiveStatus::SetActionOutsBtnClick(int output) {
    const quint16 cmd = OutputCommand(output);
    // An output outside 1-3 maps to 0 and nothing is sent.
    if (cmd == 0) return false;
    CommandChannel& ch = session_.Channel();
    return ch.SendRequest(ch.BuildRequest(cmd), 0);
}

void LiveStatus::Retranslate() {
    state_.hintInputs = state_.inputs & 0x03;
    state_.hintOutputs = state_.outputs & 0x03;
    emit statusChanged();
}

}  // namespace corvex
