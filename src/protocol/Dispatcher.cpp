/*
 * DispatchFrame parses one line and counts and logs CRC failures. It then passes an accepted frame
 * to the accepted hook and to the handler registered for its command.
 */
#include "protocol/Dispatcher.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include "i18n/Codec1251.h"
#include "monitor/MonitorLog.h"

Q_LOGGING_CATEGORY(lcProtocol, "corvex.protocol")

namespace corvex {

Dispatcher::Dispatcher(MonitorLog& monitor, QObject* parent) : QObject(parent), monitor_(monitor) {}

void Dispatcher::Register(quint16 cmd, Handler handler) { handlers_.insert(cmd, std::move(handler)); }

void Dispatcher::RegisterPair(quint16 report, const Handler& handler) {
    Register(report, handler);
    Register(quint16(report + 2), handler);
}

Dispatcher::Result Dispatcher::DispatchFrame(const QByteArray& line, bool checkCrc) {
    dispatchIdle_ = false;
    // The guard sets the idle flag back on every way out, including the early returns and any
    // exception a handler lets through.
    auto idleAgain = qScopeGuard([this] { dispatchIdle_ = true; });
    Result result;
    ParsedFrame frame = ParseFrame(line, checkCrc);
    result.status = frame.status;
    if (frame.status == ParsedFrame::Status::BadCrc) {
        ++badFramesSinceAccepted_;
        // Secrets are masked before the garbled line is decoded and goes to the monitor log.
        monitor_.Log(QString(), MonitorLog::kBadCrc + cp1251::Decode(MaskSecrets(frame.line)), false);
    }
    if (!frame.accepted()) return result;
    badFramesSinceAccepted_ = 0;
    result.cmd = frame.cmd;
    result.msgId = frame.msgId;
    if (acceptedHook_) acceptedHook_(frame.cmd);
    const auto it = handlers_.constFind(frame.cmd);
    if (it != handlers_.constEnd()) {
        // The handler is copied out, so a handler that registers others and so changes the table
        // does not run from an entry that was moved.
        const Handler handler = it.value();  // a handler may register others
        try {
            handler(FrameFields(std::move(frame.pieces), std::move(frame.line), frame.cmd, frame.msgId));
        } catch (const FrameError& e) {
            qCDebug(lcProtocol) << e.what();
            // A FrameError leaves handled false, while a command with no handler at all counts as
            // handled.
            return result;
        }
    }
    result.handled = true;
    return result;
}

}  // namespace corvex
