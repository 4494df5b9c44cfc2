#include "configfile/SettingsDump.h"

#include <QScopeGuard>

#include "configfile/LineFeeder.h"
#include "protocol/FrameFields.h"
#include "session/Operation.h"
#include "session/Prompts.h"
#include "session/Session.h"

namespace corvex {

SettingsDump::SettingsDump(Session& session, QObject* parent) : QObject(parent), session_(session) {
    session_.GetDispatcher().Register(kReply, [this](const FrameFields& f) { OnBlock(f); });
}

std::optional<QByteArray> SettingsDump::DecodeBlock(QByteArrayView piece) {
    const qsizetype stx = piece.indexOf('\x02');
    if (stx < 0) return std::nullopt;
    const QByteArrayView rest = piece.sliced(stx + 1);
    const qsizetype etx = rest.indexOf('\x03');
    if (etx < 0) return std::nullopt;
    QByteArray text = rest.first(etx).toByteArray();
    text.replace('\x1E', '$').replace('\x1F', ',');
    return text;
}

QList<QByteArray> SettingsDump::SplitFrames(const QByteArray& buffer) {
    QByteArray text = buffer;
    text.replace(",$$", ",\n$$");
    return text.split('\n');
}

void SettingsDump::OnBlock(const FrameFields& f) {
    if (!collecting_) return;
    const std::optional<QByteArray> block = f.Has(2) ? DecodeBlock(f.Raw(2)) : std::nullopt;
    if (!block) {
        collecting_ = false;
        blockError_ = true;
        // The unit's own wording, the same in every language.
        session_.GetPrompts().Error(QStringLiteral("Error reading settings"));
        return;
    }
    ++blocks_;
    buffer_ += *block;
    collecting_ = !block->isEmpty();
}

bool SettingsDump::Read() {
    CommandChannel& ch = session_.Channel();
    buffer_.clear();
    blocks_ = 0;
    blockError_ = false;
    collecting_ = true;
    auto cleanup = qScopeGuard([this] {
        collecting_ = false;
        buffer_.clear();
    });
    // Its own operation when it runs alone (on connect, saving a file); within read all it is
    // a step of that one. The number of blocks is known only at the empty one.
    Operation operation(QStringLiteral("settings read"));
    Session::OperationScope scope(session_, operation);
    const bool own = session_.CurrentOperation() == &operation;

    bool ok = ch.SendRequest(ch.BuildRequest(kRequest, "F,500,"), kReply);
    bool endless = false;
    bool cancelled = false;
    while (ok && collecting_) {
        if (own) operation.SetProgress(blocks_, Operation::kUnknownTotal);
        if (session_.CancelRequested()) {
            cancelled = true;
            break;
        }
        if (blocks_ >= kMaxBlocks) {
            session_.Monitor().Log(QStringLiteral("Settings dump has no end after %1 blocks").arg(blocks_),
                                   MonitorLog::kError, true);
            endless = true;
            break;
        }
        ok = ch.SendRequest(ch.BuildRequest(kRequest, "N,"), kReply);
    }
    // A stopped dump ends in the middle of a frame: nothing of it is applied.
    if (ok && !cancelled) {
        collecting_ = false;
        LineFeeder::Feed(session_.GetDispatcher(), SplitFrames(buffer_), LineFeeder::Mode::Dump);
    }
    // Ends the dump on the unit whatever happened; only its acknowledgement is awaited.
    ch.SendRequest(ch.BuildRequest(kRequest, "D,"), 0);
    const bool complete = ok && !blockError_ && !endless && !cancelled;
    if (own) {
        const QString howFar = QStringLiteral("%1 block(s) received%2")
                                   .arg(blocks_)
                                   .arg(cancelled || !ok ? QStringLiteral(", nothing applied") : QString());
        if (complete)
            operation.Finish(Operation::Outcome::Done, {}, howFar);
        else
            operation.Finish(cancelled ? Operation::Outcome::Cancelled : Operation::Outcome::Failed,
                             cancelled ? QStringLiteral("stopped by the user") : QStringLiteral("the settings read failed"),
                             howFar);
    }
    return complete;
}

}  // namespace corvex
