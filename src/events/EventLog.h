#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include "events/EventsMT.h"

namespace corvex {

class FrameFields;
class Operation;
class Session;

// The unit's event log: the download page by page (request 471, pages in reply 470) into
// EventsMT. A feature on the Session: it registers its reply handler itself; the names of the
// inputs and outputs come from whoever owns the settings (SetNameSource on the model).
class EventLog : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPageReport = 470;
    static constexpr quint16 kPageRead = 471;
    static constexpr int kPageSize = 200;
    // Where a download gives up when the unit never says "last page": no unit keeps more.
    static constexpr int kMaxEvents = 1000000;
    // Empty pages in a row, each naming a new place, after which the log counts as stuck.
    static constexpr int kMaxEmptyPages = 100;

    explicit EventLog(Session& session, QObject* parent = nullptr);
    ~EventLog() override;

    EventsMT& Model() { return *model_; }
    const EventsMT& Model() const { return *model_; }

    // How a download ended.
    enum class Result {
        Complete,   // the unit said the last page was sent
        Malformed,  // a page could not be read: what came before it is kept
        NoReply,    // a page request got no answer (link lost, unit silent)
        Stalled,    // a page pointed back to a place already read
        EmptyPages, // kMaxEmptyPages empty pages in a row, each pointing onward
        TooMany,    // more events than the log can hold: the unit keeps pointing onward
        Cancelled,  // Stop in the window, Ctrl+C in the command line
    };
    struct Outcome {
        Result result = Result::Complete;
        int events = 0;
        int pages = 0;
        bool ok() const { return result == Result::Complete; }
    };

    // The most events a download accepts (the unit's log capacity where known); kMaxEvents
    // when not set.
    void SetMaxEvents(int events) { maxEvents_ = events > 0 ? events : kMaxEvents; }
    int MaxEvents() const { return maxEvents_; }

    // Empties the table and reads the whole log, one page request after the other, as the
    // session's current operation: its Cancel ends the download after the page under way, and
    // the rows that arrived stay. No busy guard and no message.
    Outcome Download();
    // The running download's operation (nullptr when none): the window's Stop cancels it.
    Operation* RunningDownload() const { return operation_; }
    // The Load button: busy guard, and a message when the download ended early saying how many
    // events arrived. A complete download shows nothing.
    Outcome GetEvetsExecBtnClick();
    bool Downloading() const { return downloading_; }

    // The message of a download that ended early, in a language of the texts table; empty for
    // a complete one.
    QString OutcomeMessage(const Outcome& outcome, int languageIndex) const;
    // "1,400 events..."
    static QString ProgressText(int events, int languageIndex);

    // One reply page as the unit sends it: the records read up to the first malformed one, the
    // continuation values (-1 where not a number), and whether the page was whole.
    struct Page {
        QList<EventsMT::Event> events;
        qint64 next1 = -1;
        qint64 next2 = -1;
        bool malformed = false;
    };
    static Page ParsePage(const FrameFields& f);

signals:
    // Events stored so far while pages arrive.
    void progress(int events);
    // A download runs: hourglass, Load disabled.
    void downloadingChanged(bool downloading);

private:
    void HandlePage(const FrameFields& f);

    Session& session_;
    EventsMT* model_;
    bool downloading_ = false;
    int maxEvents_ = kMaxEvents;
    Operation* operation_ = nullptr;
    // What the last page said, for the loop.
    std::optional<Page> lastPage_;
};

}  // namespace corvex
