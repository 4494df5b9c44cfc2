#include "events/EventLog.h"

#include <QLocale>

#include "i18n/Codec1251.h"
#include "protocol/FrameFields.h"
#include "session/Prompts.h"
#include "session/Session.h"

namespace corvex {

EventLog::EventLog(Session& session, QObject* parent) : QObject(parent), session_(session) {
    model_ = new EventsMT(session_.GetTexts(), this);
    session_.GetDispatcher().Register(kPageReport, [this](const FrameFields& f) { HandlePage(f); });
    // A log belongs to the unit it came from: a new identity reply starts an empty table, with
    // the phone column where the unit has inputs 3 and 4.
    connect(&session_.Identity(), &DeviceIdentity::identityApplied, this, [this] {
        if (downloading_) return;
        model_->Clear();
        model_->SetPhoneColumnShown(session_.Identity().HasInputs34());
    });
}

EventLog::~EventLog() = default;

EventLog::Page EventLog::ParsePage(const FrameFields& f) {
    Page page;
    const auto continuation = [&f](int i) -> qint64 {
        if (!f.Has(i)) return -1;
        const std::optional<qint64> v = ParseDecimal(TrimLine(f.Raw(i)));
        return v ? *v : -1;
    };
    if (f.Count() < 4) {
        page.malformed = true;
        return page;
    }
    page.next1 = continuation(2);
    page.next2 = continuation(3);
    // Records from piece 4 up to the CRC trailer: "seconds|code" or "seconds|code|phone".
    for (int i = 4; i < f.Count() - 1; ++i) {
        const QByteArray& field = f.Raw(i);
        const qsizetype bar = field.indexOf('|');
        if (bar < 0) continue;
        const QByteArrayView rest = QByteArrayView(field).sliced(bar + 1);
        const qsizetype bar2 = rest.indexOf('|');
        const std::optional<qint64> seconds = ParseDecimal(TrimLine(QByteArrayView(field).first(bar)));
        const std::optional<qint64> code = ParseDecimal(TrimLine(bar2 < 0 ? rest : rest.first(bar2)));
        if (!seconds || !code || *code < 0 || *code > 0xFFFF) {
            page.malformed = true;
            return page;
        }
        EventsMT::Event e;
        e.seconds = *seconds;
        e.code = quint16(*code);
        if (bar2 >= 0) e.phone = cp1251::Decode(rest.sliced(bar2 + 1).toByteArray()).left(EventsMT::kPhoneLength);
        page.events.append(std::move(e));
    }
    return page;
}

void EventLog::HandlePage(const FrameFields& f) {
    // A page nobody asked for would land in a finished table.
    if (!downloading_) return;
    Page page = ParsePage(f);
    model_->Append(page.events);
    lastPage_ = std::move(page);
}

EventLog::Outcome EventLog::Download() {
    model_->Clear();
    downloading_ = true;
    emit downloadingChanged(true);
    CommandChannel& ch = session_.Channel();
    Outcome out;
    QByteArray args = "F," + QByteArray::number(kPageSize) + ',';
    // Where the last empty page pointed (valid while hadEmpty).
    std::pair<qint64, qint64> emptyAt{-1, -1};
    bool hadEmpty = false;
    for (;;) {
        lastPage_.reset();
        // One request after the other: the next page is asked for only after this one's rows
        // are stored, so requests and rows keep their order without nesting.
        if (!ch.SendRequest(ch.BuildRequest(kPageRead, args), kPageReport) || !lastPage_) {
            out.result = Result::NoReply;
            break;
        }
        const Page& page = *lastPage_;
        emit progress(model_->Count());
        if (page.malformed) {
            out.result = Result::Malformed;
            break;
        }
        if (page.next1 < 0) {
            out.result = Result::Complete;
            break;
        }
        // The values are the unit's own and only echoed; a unit naming the same place again
        // without sending anything would keep the download going for ever.
        const std::pair<qint64, qint64> at{page.next1, page.next2};
        if (page.events.isEmpty() && hadEmpty && emptyAt == at) {
            out.result = Result::Stalled;
            break;
        }
        hadEmpty = page.events.isEmpty();
        emptyAt = at;
        args = "N," + QByteArray::number(page.next1) + ',' + QByteArray::number(page.next2) + ',';
    }
    lastPage_.reset();
    out.events = model_->Count();
    downloading_ = false;
    emit downloadingChanged(false);
    return out;
}

EventLog::Outcome EventLog::GetEvetsExecBtnClick() {
    Session::BusyGuard busy(session_);
    const Outcome out = Download();
    if (!out.ok()) session_.GetPrompts().Warning(OutcomeMessage(out));
    return out;
}

QString EventLog::OutcomeMessage(const Outcome& o) {
    const QString n = QLocale(QLocale::English).toString(o.events);
    switch (o.result) {
        case Result::Complete: return {};
        case Result::NoReply:
            return QStringLiteral("The unit stopped answering during the event download: %1 events arrived.").arg(n);
        case Result::Malformed:
            return QStringLiteral("The unit sent an event page that could not be read; the download stopped "
                                  "after %1 events.")
                .arg(n);
        case Result::Stalled:
            return QStringLiteral("The unit's event log did not advance; the download stopped after %1 events.")
                .arg(n);
    }
    return {};
}

QString EventLog::ProgressText(int events) {
    return QLocale(QLocale::English).toString(events) + QStringLiteral(" events...");
}

}  // namespace corvex
