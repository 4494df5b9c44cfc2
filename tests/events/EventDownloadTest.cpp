// The paged download against the in-process unit: order, page requests, early endings.
#include <QLocale>

#include <functional>

#include "EventsFixture.h"
#include "session/Operation.h"

using namespace corvex;
using namespace corvex::test;

namespace {

QList<QByteArray> PageRequests(const sim::SimDevice& device) {
    QList<QByteArray> out;
    for (const ParsedFrame& f : device.Received())
        if (f.cmd == EventLog::kPageRead) out.append(f.pieces.mid(2, f.pieces.size() - 3).join(','));
    return out;
}

}  // namespace

TEST_F(EventsFixture, WholeLogInOrderOnePageRequestAfterTheOther) {
    device.Options().eventCount = 450;
    ASSERT_TRUE(ConnectAs());
    QList<int> progress;
    QObject::connect(&Log(), &EventLog::progress, [&progress](int n) { progress.append(n); });
    const EventLog::Outcome out = Log().GetEvetsExecBtnClick();
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(out.events, 450);
    EXPECT_EQ(PageRequests(device), (QList<QByteArray>{"F,200", "N,200,200", "N,400,200"}));
    EXPECT_EQ(progress, (QList<int>{200, 400, 450}));
    const QList<sim::SimEvents::Event>& log = device.Events().Log();
    ASSERT_EQ(Model().Count(), log.size());
    for (int i = 0; i < log.size(); ++i) {
        ASSERT_EQ(Model().At(i).seconds, log[i].seconds) << i;
        ASSERT_EQ(Model().At(i).code, log[i].code) << i;
        ASSERT_EQ(Model().At(i).phone, QString::fromLatin1(log[i].phone)) << i;
    }
    EXPECT_TRUE(prompts.warnings.isEmpty());
    EXPECT_FALSE(session->OperationInProgress());
    // A second Load starts from an empty table.
    EXPECT_EQ(Log().Download().events, 450);
}

// The link goes while the second page is asked for: the first page stays, the download ends,
// the guard is released and the message says how many events arrived.
TEST_F(EventsFixture, DownloadInterruptedByLinkLoss) {
    device.Options().eventCount = 1000;
    ASSERT_TRUE(ConnectAs());
    device.Options().loseLinkAtFrame = 6;  // identity, serial, SIM, operator, first page, then this
    QList<bool> downloading;
    QObject::connect(&Log(), &EventLog::downloadingChanged, [&downloading](bool d) { downloading.append(d); });
    const EventLog::Outcome out = Log().GetEvetsExecBtnClick();
    EXPECT_EQ(out.result, EventLog::Result::NoReply);
    EXPECT_EQ(out.events, 200);
    EXPECT_EQ(Model().Count(), 200);
    EXPECT_EQ(downloading, (QList<bool>{true, false}));
    EXPECT_FALSE(Log().Downloading());
    EXPECT_FALSE(session->OperationInProgress());
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].contains(QStringLiteral("200 events"))) << prompts.warnings[0].toStdString();
}

TEST_F(EventsFixture, MalformedPageStopsAfterTheRecordsBeforeIt) {
    ASSERT_TRUE(ConnectAs());
    device.Register(EventLog::kPageRead, [this](const ParsedFrame& f) {
        if (f.pieces.value(2) == "F") return QList<QByteArray>{device.Frame(470, {"2", "200", "1700000000|1", "1700000060|2"})};
        return QList<QByteArray>{device.Frame(470, {"4", "200", "1700000120|3", "oops|4", "1700000180|5"})};
    });
    const EventLog::Outcome out = Log().GetEvetsExecBtnClick();
    EXPECT_EQ(out.result, EventLog::Result::Malformed);
    EXPECT_EQ(Model().Count(), 3);
    EXPECT_EQ(PageRequests(device).size(), 2);
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].contains(QStringLiteral("3 events")));
}

TEST_F(EventsFixture, UnitThatNeverAdvancesIsLeft) {
    ASSERT_TRUE(ConnectAs());
    device.Register(EventLog::kPageRead,
                    [this](const ParsedFrame&) { return QList<QByteArray>{device.Frame(470, {"5", "200"})}; });
    const EventLog::Outcome out = Log().Download();
    EXPECT_EQ(out.result, EventLog::Result::Stalled);
    EXPECT_EQ(PageRequests(device), (QList<QByteArray>{"F,200", "N,5,200"}));
}

// Units whose pages never say "last": each download ends, the rows that arrived stay, and the
// message names the reason.
struct EndlessCase {
    const char* what;
    // The continuation of page n (0 for the first request) and its records.
    std::function<QList<QByteArray>(int page)> page;
    EventLog::Result result;
    int requests;
    int rows;
    const char* words;  // the reason the message gives
};

TEST_F(EventsFixture, EndlessPageStreamsEndWithTheirRowsKept) {
    const auto records = [](int page, int count) {
        QList<QByteArray> r;
        for (int i = 0; i < count; ++i) r.append(QByteArray::number(1700000000 + page * 1000 + i) + "|2");
        return r;
    };
    const QList<EndlessCase> cases = {
        {"always onward, full pages",
         [&](int n) { return QList<QByteArray>{QByteArray::number(n + 1), "200"} + records(n, 200); },
         EventLog::Result::TooMany, 6, 1200, "the unit sent more than 1,000 events"},
        {"two places pointing at each other, empty",
         [](int n) { return QList<QByteArray>{n % 2 ? "6" : "5", "200"}; },
         EventLog::Result::Stalled, 3, 0, "pointed back to a page already read"},
        {"two places pointing at each other, with rows",
         [&](int n) { return QList<QByteArray>{n % 2 ? "6" : "5", "200"} + records(n, 3); },
         EventLog::Result::Stalled, 3, 9, "pointed back to a page already read"},
        {"back to the first place after three pages",
         [&](int n) { return QList<QByteArray>{QByteArray::number(n % 3), "7"} + records(n, 1); },
         EventLog::Result::Stalled, 4, 4, "pointed back to a page already read"},
        {"always onward, empty",
         [](int n) { return QList<QByteArray>{QByteArray::number(n + 1), "200"}; },
         EventLog::Result::EmptyPages, EventLog::kMaxEmptyPages, 0,
         "sent 100 empty event pages in a row, each pointing onward"},
    };
    ASSERT_TRUE(ConnectAs());
    Log().SetMaxEvents(1000);
    for (const EndlessCase& c : cases) {
        SCOPED_TRACE(c.what);
        int page = 0;
        device.Register(EventLog::kPageRead, [&](const ParsedFrame&) {
            return QList<QByteArray>{device.Frame(EventLog::kPageReport, c.page(page++))};
        });
        prompts.warnings.clear();
        const EventLog::Outcome out = Log().GetEvetsExecBtnClick();
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(page, c.requests);
        EXPECT_EQ(Model().Count(), c.rows);
        EXPECT_EQ(out.events, c.rows);
        ASSERT_EQ(prompts.warnings.size(), 1);
        EXPECT_TRUE(prompts.warnings[0].contains(QStringLiteral("%1 events").arg(QLocale(QLocale::English).toString(c.rows))))
            << prompts.warnings[0].toStdString();
        EXPECT_TRUE(prompts.warnings[0].contains(QLatin1String(c.words))) << prompts.warnings[0].toStdString();
        EXPECT_FALSE(Log().Downloading());
        EXPECT_FALSE(session->OperationInProgress());
    }
}

// Stop (the operation's Cancel) ends the download after the page under way; its rows stay,
// the session's current operation is this download while it runs, and no warning is shown.
TEST_F(EventsFixture, CancelKeepsWhatArrived) {
    device.Options().eventCount = 1000;
    ASSERT_TRUE(ConnectAs());
    QList<Operation::Outcome> finished;
    QObject::connect(session, &Session::operationStarted, [&](Operation* op) {
        EXPECT_EQ(Log().RunningDownload(), op);
        QObject::connect(&Log(), &EventLog::progress, op, [op](int n) {
            if (n >= 400) op->Cancel();
        });
        QObject::connect(op, &Operation::finished, [&](const Operation::Result& r) { finished.append(r.outcome); });
    });
    const EventLog::Outcome out = Log().GetEvetsExecBtnClick();
    EXPECT_EQ(out.result, EventLog::Result::Cancelled);
    EXPECT_EQ(Model().Count(), 400);
    EXPECT_EQ(PageRequests(device).size(), 2);
    EXPECT_EQ(finished, (QList<Operation::Outcome>{Operation::Outcome::Cancelled}));
    EXPECT_TRUE(prompts.warnings.isEmpty());
    EXPECT_EQ(session->CurrentOperation(), nullptr);
    EXPECT_EQ(Log().RunningDownload(), nullptr);
}

// Stop pressed while a page is on its way: that page's rows still arrive and stay, and no
// further page is asked for.
TEST_F(EventsFixture, StopDuringAPageKeepsThatPage) {
    ASSERT_TRUE(ConnectAs());
    int page = 0;
    device.Register(EventLog::kPageRead, [&](const ParsedFrame&) {
        // The second request is under way: the technician presses Stop before its reply.
        if (++page == 2) session->CurrentOperation()->Cancel();
        QList<QByteArray> pieces{QByteArray::number(page < 5 ? page * 200 : -1), "200"};
        for (int i = 0; i < 200; ++i) pieces.append(QByteArray::number(1700000000 + page * 1000 + i) + "|2");
        return QList<QByteArray>{device.Frame(EventLog::kPageReport, pieces)};
    });
    const EventLog::Outcome out = Log().GetEvetsExecBtnClick();
    EXPECT_EQ(out.result, EventLog::Result::Cancelled);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(out.events, 400);
    ASSERT_EQ(Model().Count(), 400);
    EXPECT_EQ(Model().At(399).seconds, 1700000000 + 2 * 1000 + 199);
    EXPECT_TRUE(prompts.warnings.isEmpty());
}

// A page nobody asked for does not land in the table.
TEST_F(EventsFixture, PageOutsideADownloadIsIgnored) {
    ASSERT_TRUE(ConnectAs());
    device.SendUnsolicited(device.Frame(470, {"-1", "0", "1700000000|2"}));
    Pump(50);
    EXPECT_EQ(Model().Count(), 0);
}
