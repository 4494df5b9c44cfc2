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
