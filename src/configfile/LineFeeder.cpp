/*
 * Turns the lines of a file, script or dump into frames and hands each to the dispatcher in order,
 * counting the lines it handled, passed over or skipped.
 */
#include "configfile/LineFeeder.h"

#include <QCoreApplication>

#include "link/Frame.h"
#include "protocol/Dispatcher.h"

namespace corvex {

QByteArray LineFeeder::Clean(QByteArrayView raw, Mode mode) {
    QByteArrayView line = TrimLine(raw);
    const qsizetype comment = line.indexOf("//");
    // The first "//" ends the line, so "A,1 // note" becomes "A,1"; the blanks before the comment
    // are cut again.
    if (comment >= 0) line = TrimLine(line.first(comment));
    if (line.isEmpty()) return {};
    // In file mode a line holding "$$102" anywhere is dropped.
    if (mode == Mode::File && line.indexOf("$$102") >= 0) return {};
    return line.toByteArray();
}

QByteArray LineFeeder::AsFrame(const QByteArray& cleaned) {
    if (cleaned.isEmpty() || cleaned.endsWith(',')) return cleaned;
    return cleaned + ',';
}

LineFeeder::Outcome LineFeeder::Feed(Dispatcher& dispatcher, const QList<QByteArray>& lines, Mode mode,
                                     bool pumpEvents, const std::function<bool()>& keepGoing) {
    Outcome out;
    for (const QByteArray& raw : lines) {
        // Asked before each line, so a stop keeps every earlier line applied and never reaches the
        // rest.
        if (keepGoing && !keepGoing()) {
            out.stopped = true;
            break;
        }
        // The unit's own frames carry values as they are: a "//" in a password is no comment.
        const QByteArray line = mode == Mode::Dump ? TrimLine(raw).toByteArray() : Clean(raw, mode);
        if (line.isEmpty()) {
            ++out.skipped;
            continue;
        }
        if (dispatcher.DispatchFrame(AsFrame(line), false).handled)
            ++out.applied;
        else
            ++out.ignored;
        if (pumpEvents) QCoreApplication::processEvents();
    }
    return out;
}

}  // namespace corvex
