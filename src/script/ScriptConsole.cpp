/*
 * Encodes hand-written script lines to code page 1251, cuts blanks and comments, adds the CRC and
 * reads a "$$" line's message identifier. SendLines refuses everything before sending if the
 * session is busy or any line cannot be encoded, then sends frames in editor order under the busy
 * guard, stopping at the first unacknowledged one.
 */
#include "script/ScriptConsole.h"

#include "configfile/LineFeeder.h"
#include "files/SafeFile.h"
#include "i18n/Codec1251.h"
#include "link/Frame.h"
#include "session/Prompts.h"
#include "session/Session.h"

namespace corvex {

ScriptConsole::ScriptConsole(Session& session, QObject* parent) : QObject(parent), session_(session) {}

std::optional<ScriptConsole::Prepared> ScriptConsole::PrepareLine(const QString& text) {
    // Blanks and "//" comments go as in a configuration file; every line is sent as written.
    const QByteArray body = LineFeeder::AsFrame(LineFeeder::Clean(cp1251::Encode(text), LineFeeder::Mode::Dump));
    // A blank or comment-only line gives nullopt, so SendLines skips it and leaves it out of
    // total.
    if (body.isEmpty()) return std::nullopt;
    Prepared p;
    p.frame = AppendCrc(body);
    if (body.startsWith("$$")) {
        // For "$$30,12,..." the fields after "$$" are "30" and "12", so msgId becomes 12; both
        // must parse as decimals or no identifier is set.
        const QList<QByteArray> fields = body.sliced(2).split(',');
        if (fields.size() > 1) {
            const auto cmd = ParseDecimal(fields[0]);
            const auto id = ParseDecimal(fields[1]);
            if (cmd && id) p.msgId = quint16(*id);
        }
    }
    return p;
}

ScriptConsole::Result ScriptConsole::ScriptUploadBtnClick(const QStringList& lines) {
    emit templateNoticesHideRequested();
    // When another operation runs, the result has neither refusal nor failedLine, so no box is
    // shown.
    const Result r = SendLines(lines);
    if (r.ok)
        session_.GetPrompts().Information(session_.Tx(310));
    else if (!r.refusal.isEmpty())
        session_.GetPrompts().Error(r.refusal);
    else if (r.failedLine >= 0)
        session_.GetPrompts().Error(session_.Tx(309));
    return r;
}

ScriptConsole::Result ScriptConsole::SendLines(const QStringList& lines) {
    Result r;
    if (session_.OperationInProgress()) {
        r.ok = false;
        return r;
    }
    // Every line is checked before the busy guard is taken and before any frame goes out, so a
    // refusal sends nothing.
    for (int i = 0; i < lines.size(); ++i)
        if (!cp1251::CanEncode(lines[i])) {
            r.ok = false;
            r.refusal = QStringLiteral("line %1 has characters code page 1251 cannot carry (the unit would get \"?\" "
                                       "for them); nothing was sent")
                            .arg(i + 1);
            return r;
        }
    Session::BusyGuard busy(session_);
    QList<std::pair<int, Prepared>> frames;
    // Each frame keeps its editor index: with lines "a", "" and "b", a failure of "b" gives
    // failedLine 2 while total is 2.
    for (int i = 0; i < lines.size(); ++i)
        if (auto p = PrepareLine(lines[i])) frames.append({i, *p});
    r.total = int(frames.size());
    CommandChannel& ch = session_.Channel();
    for (const auto& [index, p] : frames) {
        // The identifier is set before its request, so the acknowledgement carrying it is the one
        // that counts.
        if (p.msgId) ch.SetScriptMsgId(*p.msgId);
        if (!ch.SendRequest(p.frame, 0)) {
            r.ok = false;
            r.failedLine = index;
            return r;
        }
        ++r.sent;
    }
    return r;
}

bool ScriptConsole::SaveScript(const QString& path, const QStringList& lines, QString* error) {
    QByteArray text;
    // Every line, the last one included, ends with CR LF.
    for (const QString& line : lines) text += cp1251::Encode(line) + "\r\n";
    QString message;
    if (SafeFile::WriteAll(path, text, &message)) return true;
    if (error) *error = message;
    session_.GetPrompts().Error(message);
    return false;
}

}  // namespace corvex
