#include <gtest/gtest.h>

#include <QSignalSpy>

#include "FakePrompts.h"
#include "session/Operation.h"
#include "session/Session.h"

using namespace corvex;
using corvex::test::FakePrompts;

// An operation ends once; a cancel asked for before the end turns the scope's end into Cancelled.
TEST(Operation, EndsOnceAndCancelIsHonouredByTheScope) {
    FakePrompts prompts;
    Session session(prompts);
    QSignalSpy started(&session, &Session::operationStarted);
    Operation op(QStringLiteral("read"));
    QSignalSpy finished(&op, &Operation::finished);
    {
        Session::OperationScope scope(session, op);
        EXPECT_EQ(session.CurrentOperation(), &op);
        Operation inner(QStringLiteral("groups"));
        {
            Session::OperationScope nested(session, inner);
            EXPECT_EQ(session.CurrentOperation(), &op);  // the outer one stays current
        }
        op.SetStep(QStringLiteral("phone table"));
        op.Cancel();
        EXPECT_TRUE(session.CancelRequested());
    }
    EXPECT_EQ(session.CurrentOperation(), nullptr);
    EXPECT_EQ(started.count(), 1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(op.GetResult().outcome, Operation::Outcome::Cancelled);
    EXPECT_EQ(op.GetResult().step, QStringLiteral("phone table"));
    op.Finish(Operation::Outcome::Done);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(op.GetResult().outcome, Operation::Outcome::Cancelled);
}

// A new operation's "0 of N" is news: the total becomes known before the first step is done
// (a firmware update shows its block count from the start); the same figures again are not.
TEST(Operation, ATotalAloneIsProgress) {
    Operation op(QStringLiteral("firmware"));
    QSignalSpy progress(&op, &Operation::progressChanged);
    op.SetProgress(0, 79);
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress[0][0].toLongLong(), 0);
    EXPECT_EQ(progress[0][1].toLongLong(), 79);
    EXPECT_EQ(op.Total(), 79);
    op.SetProgress(0, 79);
    EXPECT_EQ(progress.count(), 1);
    op.SetProgress(0, Operation::kUnknownTotal);
    EXPECT_EQ(progress.count(), 2);
    EXPECT_EQ(op.Total(), Operation::kUnknownTotal);
}
