#include "events/EventLog.h"

#include <QLocale>
#include <QSet>

#include "i18n/Codec1251.h"
#include "i18n/Texts.h"
#include "protocol/FrameFields.h"
#include "session/Operation.h"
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
        if (bar2 >= 0) {
            // Like every other text from the unit: a tab or line break would split a row of
            // the copy, the CSV or the command line's output.
            QByteArray phone = rest.sliced(bar2 + 1).toByteArray();
            phone.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
            e.phone = cp1251::Decode(phone).left(EventsMT::kPhoneLength);
        }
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
    Operation op(QStringLiteral("event download"));
    op.SetStep(QStringLiteral("event download"));
    // Known before the session announces it. Inside a composite operation (none today) the
    // outer one is current; Stop still reaches this one through RunningDownload.
    operation_ = &op;
    Session::OperationScope scope(session_, op);
    downloading_ = true;
    emit downloadingChanged(true);
    CommandChannel& ch = session_.Channel();
    Outcome out;
    QByteArray args = "F," + QByteArray::number(kPageSize) + ',';
    // Every place the unit named: the values are only echoed, so a unit naming one of them
    // again (the same page, or two pages pointing at each other) would be read for ever.
    QSet<std::pair<qint64, qint64>> seen;
    int emptyInARow = 0;
    const auto cancelled = [this, &op] { return op.CancelRequested() || session_.CancelRequested(); };
    for (;;) {
        lastPage_.reset();
        // One request after the other: the next page is asked for only after this one's rows
        // are stored, so requests and rows keep their order without nesting.
        const bool answered = ch.SendRequest(ch.BuildRequest(kPageRead, args), kPageReport) && lastPage_;
        if (lastPage_) ++out.pages;
        // A Stop pressed while a page was under way ends here, with that page's rows kept.
        if (!answered) {
            out.result = cancelled() ? Result::Cancelled : Result::NoReply;
            break;
        }
        const Page& page = *lastPage_;
        op.SetProgress(model_->Count(), Operation::kUnknownTotal);
        emit progress(model_->Count());
        if (page.malformed) {
            out.result = Result::Malformed;
            break;
        }
        if (page.next1 < 0) {
            out.result = Result::Complete;
            break;
        }
        if (model_->Count() > maxEvents_) {
            out.result = Result::TooMany;
            break;
        }
        const std::pair<qint64, qint64> at{page.next1, page.next2};
        emptyInARow = page.events.isEmpty() ? emptyInARow + 1 : 0;
        if (seen.contains(at)) {
            out.result = Result::Stalled;
            break;
        }
        if (emptyInARow >= kMaxEmptyPages) {
            out.result = Result::EmptyPages;
            break;
        }
        seen.insert(at);
        if (cancelled()) {
            out.result = Result::Cancelled;
            break;
        }
        args = "N," + QByteArray::number(page.next1) + ',' + QByteArray::number(page.next2) + ',';
    }
    lastPage_.reset();
    out.events = model_->Count();
    downloading_ = false;
    operation_ = nullptr;
    const QString n = QString::number(out.events);
    switch (out.result) {
        case Result::Complete: op.Finish(Operation::Outcome::Done, {}, n + QStringLiteral(" events")); break;
        case Result::Cancelled:
            op.Finish(Operation::Outcome::Cancelled, OutcomeMessage(out, Texts::English),
                      n + QStringLiteral(" events kept"));
            break;
        default:
            op.Finish(Operation::Outcome::Failed, OutcomeMessage(out, Texts::English),
                      n + QStringLiteral(" events kept"));
            break;
    }
    emit downloadingChanged(false);
    return out;
}

EventLog::Outcome EventLog::GetEvetsExecBtnClick() {
    Session::BusyGuard busy(session_);
    const Outcome out = Download();
    // A stop the user asked for needs no warning: the page offers the export of what arrived.
    if (!out.ok() && out.result != Result::Cancelled)
        session_.GetPrompts().Warning(OutcomeMessage(out, session_.GetTexts().LanguageIndex()));
    return out;
}

QString EventLog::OutcomeMessage(const Outcome& o, int language) const {
    const QString n = QLocale(QLocale::English).toString(o.events);
    const auto text = [language](int id) { return Texts::Text(id, language); };
    switch (o.result) {
        case Result::Complete: return {};
        case Result::NoReply: return text(1202).arg(n);
        case Result::Malformed: return text(1203).arg(n);
        case Result::Stalled: return text(1204).arg(n);
        case Result::EmptyPages: return text(1223).arg(n).arg(kMaxEmptyPages);
        case Result::TooMany: return text(1205).arg(n, QLocale(QLocale::English).toString(maxEvents_));
        case Result::Cancelled: return text(1206).arg(n);
    }
    return {};
}

QString EventLog::ProgressText(int events, int language) {
    return Texts::Text(1200, language).arg(QLocale(QLocale::English).toString(events));
}

}  // namespace corvex
