/*
 * Checks how the session's Dispatcher handles incoming lines. Each test registers handlers, feeds
 * lines through DispatchFrame, and checks the handled flag or a side effect. The areas covered
 * are: which frames count as handled, how a handler's field reads decide that result, when the
 * accepted hook fires, how one paired registration serves two commands, and how device error text
 * reaches the prompts. All access goes through the SessionFixture's session, so the handlers and
 * hooks a test sets up are the ones later dispatches meet.
 */
#include "SessionFixture.h"

using namespace corvex;
using namespace corvex::test;

class DispatcherTest : public SessionFixture {
protected:
    // The dispatcher is reached through the session each time, so every Register and DispatchFrame
    // call in a test works on one object.
    Dispatcher& d() { return session->GetDispatcher(); }
};

TEST_F(DispatcherTest, ResultRules) {
    // The handler reads piece 2 as a number. For "$$379,1,12," the pieces are 379, 1, 12 and the
    // trailer, so it gets 12 and the frame is handled. For "$$379,1," piece 2 is the "*crc"
    // trailer, Number throws, and handled comes back false.
    d().Register(379, [](const FrameFields& f) { f.Number(2); });
    // A line without a "*" trailer can pass only when crc is false. Text that does not start with
    // "$$" is never handled, whatever the crc flag.
    const struct { QByteArray line; bool crc; bool handled; } cases[] = {
        {AppendCrc("$$77,1,"), true, true},       // unknown command: handled, no effect
        {AppendCrc("$$379,1,12,"), true, true},
        {AppendCrc("$$379,1,x,"), true, false},   // the handler met a non-number
        {AppendCrc("$$379,1,"), true, false},     // piece 2 is the trailer: not a number
        {"$$379,1", false, false},                // missing piece
        {"device text", true, false},
        {"$$", false, false},
        {"$$77,1,*1", true, false},               // bad trailer
        {"$$102,3,Lift A", false, true},          // replayed file line without trailer
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d().DispatchFrame(c.line, c.crc).handled, c.handled) << c.line.constData();
        // After every case, handled or not, DispatchIdle must be true again, so a throwing handler
        // or a rejected line leaves no dispatch marked as running.
        EXPECT_TRUE(d().DispatchIdle());
    }
}

TEST_F(DispatcherTest, RequiredCommandIsReleasedEvenWhenTheHandlerFails) {
    // "$$379,1,5," has only four pieces (379, 1, 5 and the trailer), so reading piece 5 fails and
    // the frame is not handled, yet the accepted hook still gets 379.
    d().Register(379, [](const FrameFields& f) { f.Number(5); });
    quint16 released = 0;
    d().SetAcceptedHook([&](quint16 cmd) { released = cmd; });
    EXPECT_FALSE(d().DispatchFrame(AppendCrc("$$379,1,5,"), true).handled);
    EXPECT_EQ(released, 379);
}

TEST_F(DispatcherTest, PairsShareAHandlerAndIdleIsFalseInside) {
    QList<quint16> seen;
    bool idleInside = true;
    // One RegisterPair call under 379 also receives 381 but not 380, as the seen list shows.
    // Calling DispatchIdle from inside the handler returns false because a dispatch is running.
    d().RegisterPair(379, [&](const FrameFields& f) {
        seen.append(f.Cmd());
        idleInside = d().DispatchIdle();
    });
    d().DispatchFrame(AppendCrc("$$379,1,5,"), true);
    d().DispatchFrame(AppendCrc("$$381,2,5,"), true);
    d().DispatchFrame(AppendCrc("$$380,3,"), true);
    EXPECT_EQ(seen, (QList<quint16>{379, 381}));
    EXPECT_FALSE(idleInside);
}

TEST_F(DispatcherTest, DeviceErrorTextIsShownUnchanged) {
    // Command 5 carries a text piece that reaches the prompts' Error call word for word, without
    // translation or added wording.
    d().DispatchFrame(AppendCrc("$$5,9,Wrong PIN code,"), true);
    EXPECT_EQ(prompts.errors, QStringList{QStringLiteral("Wrong PIN code")});
}

TEST_F(DispatcherTest, FieldReaders) {
    // FrameFields is built straight from six pieces. NumberOr gives the fallback 7 both for the
    // non-number "x" and for index 9, which lies past the end. Number throws FrameError on "x" and
    // on the empty piece 4, and Raw(6) throws because 6 is one past the last index. Count includes
    // the trailer piece.
    FrameFields f({"382", "4", "12", "x", "", "*1"}, "line", 382, 4);
    EXPECT_EQ(f.Number(2), 12);
    EXPECT_EQ(f.NumberOr(3, 7), 7);
    EXPECT_EQ(f.NumberOr(9, 7), 7);
    EXPECT_THROW(f.Number(3), FrameError);
    EXPECT_THROW(f.Number(4), FrameError);
    EXPECT_THROW(f.Raw(6), FrameError);
    EXPECT_EQ(f.Count(), 6);
}
