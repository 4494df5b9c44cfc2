#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

namespace corvex {

class Dispatcher;

// Replays text lines through the dispatcher as if the unit had sent them: the lines of a
// configuration file or script, and the frames rebuilt from the settings dump.
class LineFeeder {
public:
    enum class Mode {
        File,  // the device-name line is left out: a file must not rename the unit it is loaded into
        Dump,
    };

    // A line written by hand (file, script): blanks cut at both ends, a "//" comment removed.
    // Empty when nothing is left or the line is skipped in this mode.
    static QByteArray Clean(QByteArrayView line, Mode mode);

    // The frame as the dispatcher gets it: the "," that closes every frame on the wire is added
    // where a file line ends without it, so that a line carries as many pieces as the unit's
    // own report does (without it the last value would count as missing).
    static QByteArray AsFrame(const QByteArray& cleaned);

    struct Outcome {
        int applied = 0;  // lines the dispatcher handled
        int ignored = 0;  // lines handed on but not handled (not a frame, malformed pieces)
        int skipped = 0;  // empty, comment-only, or left out in this mode
        bool stopped = false;
    };

    // Every line in order, without the CRC check; in dump mode only the blanks at both ends are
    // cut, never a comment. Between lines pending events run (pumpEvents),
    // so a long file keeps the window responsive; keepGoing is asked before each line.
    static Outcome Feed(Dispatcher& dispatcher, const QList<QByteArray>& lines, Mode mode,
                        bool pumpEvents = true, const std::function<bool()>& keepGoing = {});
};

}  // namespace corvex
