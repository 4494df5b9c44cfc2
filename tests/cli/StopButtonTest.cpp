// The window's Stop beside the busy indicator cancels the running operation, the same
// operation the command line's Ctrl+C cancels.
#include <QProgressBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "FakePrompts.h"
#include "app/BusyIndicator.h"
#include "session/Operation.h"
#include "session/Session.h"

using namespace corvex;

TEST(StopButton, ShownWhileAnOperationRunsAndCancelsIt) {
    test::FakePrompts prompts;
    Session session(prompts);
    BusyIndicator indicator;
    indicator.Watch(session);
    auto* stop = indicator.findChild<QToolButton*>(QStringLiteral("StopOperationBtn"));
    auto* bar = indicator.findChild<QProgressBar*>(QStringLiteral("OperationProgress"));
    ASSERT_TRUE(stop && bar);
    // Before any operation runs, the indicator stays hidden.
    EXPECT_FALSE(indicator.isVisible());
    {
        Operation op(QStringLiteral("read all"));
        // The scope makes op the session's running operation for this block; leaving the block
        // ends it, which hides Stop and the indicator again.
        Session::OperationScope scope(session, op);
        EXPECT_TRUE(indicator.isVisible());
        EXPECT_TRUE(stop->isVisible());
        EXPECT_EQ(stop->text(), session.Tx(1300));
        op.SetProgress(5, 20);
        // 5 of 20 is a quarter of the way, shown as 250 on the bar.
        EXPECT_EQ(bar->value(), 250);
        stop->click();
        EXPECT_TRUE(op.CancelRequested());
        EXPECT_TRUE(session.CancelRequested());
        // After the click Stop is disabled while the operation still runs.
        EXPECT_FALSE(stop->isEnabled());
    }
    EXPECT_FALSE(stop->isVisible());
    EXPECT_FALSE(indicator.isVisible());
}
