#pragma once

#include <QHash>
#include <QObject>

#include <functional>

#include "link/Frame.h"
#include "protocol/FrameFields.h"

namespace corvex {

class MonitorLog;

// Routes every accepted frame by its command number to the handler of the feature that owns
// it. Settings use a triple R (report), R + 1 (read), R + 2 (write); R and R + 2 share a
// handler. Unknown commands are handled with no effect.
class Dispatcher : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const FrameFields&)>;

    struct Result {
        bool handled = false;
        quint16 cmd = 0;
        quint16 msgId = 0;
        ParsedFrame::Status status = ParsedFrame::Status::NotFrame;
    };

    explicit Dispatcher(MonitorLog& monitor, QObject* parent = nullptr);

    void Register(quint16 cmd, Handler handler);
    // The report R and the write request R + 2.
    void RegisterPair(quint16 report, const Handler& handler);
    bool IsRegistered(quint16 cmd) const { return handlers_.contains(cmd); }

    // Runs for every accepted frame before its handler: the channel's required-command release.
    void SetAcceptedHook(std::function<void(quint16 cmd)> hook) { acceptedHook_ = std::move(hook); }

    Result DispatchFrame(const QByteArray& line, bool checkCrc);

    // False only while DispatchFrame runs: tells a control change made by a frame from one
    // made by the user.
    bool DispatchIdle() const { return dispatchIdle_; }

    // Frames that failed their CRC check since the last one that passed: a unit whose answers
    // arrive garbled is not a silent unit.
    int BadFramesSinceAccepted() const { return badFramesSinceAccepted_; }
    void ForgetBadFrames() { badFramesSinceAccepted_ = 0; }

private:
    MonitorLog& monitor_;
    QHash<quint16, Handler> handlers_;
    std::function<void(quint16)> acceptedHook_;
    bool dispatchIdle_ = true;
    int badFramesSinceAccepted_ = 0;
};

}  // namespace corvex
