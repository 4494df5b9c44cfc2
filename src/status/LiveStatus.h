#pragma once

#include <QByteArray>
#include <QObject>

#include "status/StatusFrame.h"

namespace corvex {

class FrameFields;
class Session;

// The live state of the unit: status frames (command 40), asked for or sent by the unit on its
// own, "Read Status" and the three output buttons. Owns the state the panel shows.
class LiveStatus : public QObject {
    Q_OBJECT
public:
    explicit LiveStatus(Session& session, QObject* parent = nullptr);

    const StatusState& State() const { return state_; }

    // Status handler: the whole received line. True when applied completely.
    bool ApplyStatusLine(QByteArrayView line);

    // "Read Status": request 41 awaiting 40, under the busy guard.
    bool ReadStatusBtnClick();
    // An output button (1-3): the command follows the output's reported state, so that a
    // language switch between two frames cannot turn SET into RESTORE. The caption changes
    // with the next status frame, not with the click.
    bool SetActionOutsBtnClick(int output);
    quint16 OutputCommand(int output) const { return StatusFrame::OutputCommand(output, state_.OutputOn(output)); }

    // The hints re-derived from the indicators, as a language change does.
    void Retranslate();

signals:
    // The state changed: a frame arrived or the hints were re-derived. The panel repaints.
    void statusChanged();
    // After every status frame, applied completely or not; `complete` tells which.
    void frameReceived(bool complete);
    void templateNoticesHideRequested();

private:
    Session& session_;
    StatusState state_;
};

}  // namespace corvex
