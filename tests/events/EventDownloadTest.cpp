// The paged download against the in-process unit: order, page requests, early endings.
#include "EventsFixture.h"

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

// A page nobody asked for does not land in the table.
TEST_F(EventsFixture, PageOutsideADownloadIsIgnored) {
    ASSERT_TRUE(ConnectAs());
    device.SendUnsolicited(device.Frame(470, {"-1", "0", "1700000000|2"}));
    Pump(50);
    EXPECT_EQ(Model().Count(), 0);
}
