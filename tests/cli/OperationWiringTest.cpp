// The large read and upload and the phone table run as one operation of the session: progress
// up to its total, and a cancel honoured between requests with what was done so far.

#include <QObject>

#include "session/Operation.h"
#include "settings/SettingsFixture.h"

namespace corvex::test {

class OperationWiring : public SettingsFixture {
protected:
    // The operation the session starts next, cancelled once its progress reaches cancelAt
    // (never when 0); its progress steps are kept.
    void Observe(qint64 cancelAt) {
        QObject::connect(session, &Session::operationStarted, session, [this, cancelAt](Operation* op) {
            if (!name.isEmpty()) return;
            name = op->Name();
            QObject::connect(op, &Operation::progressChanged, op, [this, op, cancelAt](qint64 done, qint64 total) {
                steps.append({done, total});
                if (cancelAt > 0 && done >= cancelAt) op->Cancel();
            });
            QObject::connect(op, &Operation::finished, op, [this](const Operation::Result& r) { result = r; });
        });
    }

    QString name;
    QList<std::pair<qint64, qint64>> steps;
    Operation::Result result;
};

TEST_F(OperationWiring, ReadAllReportsProgressToItsTotal) {
    ConnectTo(4.21, 4.3);
    Observe(0);
    ASSERT_TRUE(S().ReadSetupBtnClick());
    EXPECT_EQ(name, QStringLiteral("read all"));
    ASSERT_FALSE(steps.isEmpty());
    for (qsizetype i = 1; i < steps.size(); ++i) {
        EXPECT_GE(steps[i].first, steps[i - 1].first) << "progress went back at step " << i;
        EXPECT_EQ(steps[i].second, steps[0].second) << "the total changed at step " << i;
    }
    EXPECT_EQ(steps.last().first, steps.last().second);
    EXPECT_EQ(result.outcome, Operation::Outcome::Done);
}

// Cancelled after three groups: no further request goes out, and the result says how far.
TEST_F(OperationWiring, CancelledReadStopsBetweenRequestsAndSaysHowFar) {
    ConnectTo(4.21, 4.3);
    Observe(3);
    EXPECT_FALSE(S().ReadSetupBtnClick());
    EXPECT_EQ(result.outcome, Operation::Outcome::Cancelled);
    EXPECT_TRUE(result.howFar.startsWith(QStringLiteral("3 of "))) << result.howFar.toStdString();
    EXPECT_TRUE(S().LastOutcome().startsWith(QStringLiteral("Stopped by the user during the read: 3 of ")))
        << S().LastOutcome().toStdString();
    EXPECT_TRUE(S().LastCancelled());
    // Identity, the device name, three identifiers, two more groups: nothing after the third group.
    const QList<quint16> sent = Sent();
    EXPECT_LE(sent.size(), 8) << sent.size();
    EXPECT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(OperationWiring, CancelledUploadNamesWhatWasWritten) {
    ConnectTo(4.21, 4.3);
    ASSERT_TRUE(S().ReadSetupBtnClick());
    device.ClearReceived();
    Observe(2);
    EXPECT_FALSE(S().UploadSetupBtnClick());
    EXPECT_EQ(name, QStringLiteral("upload all"));
    EXPECT_EQ(result.outcome, Operation::Outcome::Cancelled);
    EXPECT_TRUE(S().LastOutcome().startsWith(QStringLiteral("Stopped by the user during the upload: 2 of ")))
        << S().LastOutcome().toStdString();
    EXPECT_TRUE(S().LastOutcome().contains(QStringLiteral("mix of old and new")));
    EXPECT_EQ(Sent().size(), 2);
}

// The phone table on its own button is an operation too; a unit before generation 4 is read
// slot by slot, so the cancel lands between two slots.
TEST_F(OperationWiring, PhoneTableReadIsAnOperationOfItsOwn) {
    ConnectTo(2.20, 2.2);
    Observe(10);
    EXPECT_FALSE(tool->Numbers().ReadAllNumsBtnClickClick());
    EXPECT_EQ(name, QStringLiteral("phone table read"));
    EXPECT_EQ(result.outcome, Operation::Outcome::Cancelled);
    EXPECT_TRUE(result.howFar.startsWith(QStringLiteral("10 of "))) << result.howFar.toStdString();
    EXPECT_EQ(Sent().size(), 10);
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_TRUE(prompts.warnings[0].startsWith(QStringLiteral("Stopped by the user during the read of the phone table")));
}

}  // namespace corvex::test
