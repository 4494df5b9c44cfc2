// Every operation against the simulated unit over a pseudo-terminal (the real serial code), under
// every link fault: each either completes or ends with its message and the exit code the
// command line would give, leaves the session usable, and never reports a success it did not
// have. The table of outcomes is printed at the end.
#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>

#include "FakePrompts.h"
#include "cli/CliCommand.h"
#include "numbers/NumbersMT.h"
#include "settings/DeviceSettings.h"
#include "settings/SettingField.h"
#include "settings/SetupGroups.h"
#include "sim/PtySimHost.h"
#include "sim/SimDevice.h"
#include "sim/SimSettings.h"
#include "tool/ServiceTool.h"

using namespace corvex;
using namespace corvex::test;

namespace {

constexpr int kTimeoutMs = 400;

// Message boxes run the event loop while they are open, as the window's do.
class ModalPrompts : public FakePrompts {
public:
    int depth = 0, maxDepth = 0;
    void Error(const QString& text) override {
        FakePrompts::Error(text);
        Modal();
    }
    void Information(const QString& text) override {
        FakePrompts::Information(text);
        Modal();
    }
    void Modal() {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        --depth;
    }
};

enum class Fault { DroppedAcks, CorruptCrc, SlowReplies, SilentCommand, LinkLoss, Flood };
const std::map<Fault, const char*> kFaultNames{
    {Fault::DroppedAcks, "10% acks dropped"}, {Fault::CorruptCrc, "5% bad CRC"},
    {Fault::SlowReplies, "replies at 60% of time-out"}, {Fault::SilentCommand, "silent command"},
    {Fault::LinkLoss, "link lost at frame N"}, {Fault::Flood, "5,000 unit messages"}};

struct OperationCase {
    const char* name;
    quint16 silentCommand;  // the command the unit leaves unanswered under SilentCommand
    int linkLossAfter;      // frames into the operation when the link goes
    std::function<bool(ServiceTool&)> run;
    QString successText;  // what is shown on success; empty: nothing
};

void EditPhoneRowsAndASetting(ServiceTool& tool) {
    NumbersMT& m = tool.Numbers().Model();
    for (int slot = 2; slot <= 5; ++slot) {
        NumbersMT::Row r = m.At(m.RowOfSlot(slot));
        r.number = QStringLiteral("+35970000000%1").arg(slot);
        r.recIsChanged = 1;
        m.Update(m.RowOfSlot(slot), r);
    }
    tool.Settings().Setup().DurationOfConversationSE->SetUserValue(9);
}

// The exit code the command line gives for the ending (see CliCommand.h).
int ExitCodeFor(bool ok) { return ok ? kExitDone : kExitUnit; }

class FaultMatrix : public ::testing::Test {
protected:
    static std::map<std::pair<int, int>, QString>& Table() {
        static std::map<std::pair<int, int>, QString> table;
        return table;
    }
    static void TearDownTestSuite() {
        // operation x fault -> outcome, for the record.
        static const char* const kOps[] = {"identify", "read all", "upload all", "phone read all",
                                           "phone upload changes"};
        std::printf("\n%-21s", "operation");
        for (const auto& [f, name] : kFaultNames) std::printf(" | %-34s", name);
        std::printf("\n");
        for (int op = 0; op < 5; ++op) {
            std::printf("%-21s", kOps[op]);
            for (const auto& [f, name] : kFaultNames) {
                const auto it = Table().find({op, int(f)});
                std::printf(" | %-34s", it == Table().end() ? "-" : qPrintable(it->second));
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }
};

// The unit every cell runs against, without faults.
sim::SimOptions CleanUnit() {
    sim::SimOptions o;
    o.firmware = 4.21;
    o.hardware = 4.3;
    return o;
}

}  // namespace

TEST_F(FaultMatrix, EveryOperationUnderEveryFault) {
    const QList<OperationCase> operations = {
        {"identify", 97, 2, nullptr, {}},
        {"read all", 380, 8, [](ServiceTool& t) { return t.Settings().ReadSetupBtnClick(); },
         QString()},
        {"upload all", 381, 4,
         [](ServiceTool& t) {
             EditPhoneRowsAndASetting(t);
             return t.Settings().UploadSetupBtnClick();
         },
         QStringLiteral("307")},
        {"phone read all", 165, 1, [](ServiceTool& t) { return t.Numbers().ReadAllNumsBtnClickClick(); },
         QStringLiteral("305")},
        {"phone upload changes", 143, 3,
         [](ServiceTool& t) {
             EditPhoneRowsAndASetting(t);
             return t.Numbers().UploadAllNumsBtnClick();
         },
         QStringLiteral("304")},
    };
    for (int op = 0; op < operations.size(); ++op) {
        const OperationCase& o = operations[op];
        for (const auto& [fault, faultName] : kFaultNames) {
            SCOPED_TRACE(testing::Message() << o.name << " / " << faultName);
            ModalPrompts prompts;
            sim::SimDevice device(CleanUnit());
            sim::PtySimHost host(device);
            QString error;
            ASSERT_TRUE(host.Start(&error));
            ServiceTool tool(prompts);
            Session& s = tool.GetSession();
            const bool identifyOnly = o.run == nullptr;
            // The identity and identifiers are what "identify" does: the faults apply from the
            // start there, for the others after a clean connect.
            if (!identifyOnly) {
                ASSERT_TRUE(s.OpenComLink(host.SlavePath(), kTimeoutMs));
            }

            sim::SimOptions& f = device.Options();
            const int at = device.FrameCount();
            switch (fault) {
                case Fault::DroppedAcks: f.dropAckEvery = 10; break;
                case Fault::CorruptCrc: f.corruptCrcEvery = 20; break;
                case Fault::SlowReplies: f.replyDelayMs = kTimeoutMs * 6 / 10; break;
                case Fault::SilentCommand: f.silentCommands = {o.silentCommand}; break;
                case Fault::LinkLoss: f.loseLinkAtFrame = at + o.linkLossAfter; break;
                case Fault::Flood: f.floodAtFrame = at + 1; break;
            }
            // A flood is about surviving 5,000 unsolicited messages, not about speed: the
            // replies behind it may take longer than the short time-out on a loaded machine
            // (seen under the sanitizers beside a build), so it gets 3 s (the tool itself waits 5 s).
            const int timeoutMs = fault == Fault::Flood ? 3000 : kTimeoutMs;
            s.Channel().SetTimeoutMs(timeoutMs);
            const int errorsBefore = prompts.errors.size();
            const int infosBefore = prompts.infos.size();

            bool ok = false;
            if (identifyOnly) {
                s.SetConfigurationLoader({});
                ok = s.OpenComLink(host.SlavePath(), timeoutMs) && s.Identity().SerialNumberKnown() &&
                     s.Identity().SimIdKnown() && s.Identity().OperatorIdKnown();
            } else {
                ok = o.run(tool);
            }
            // Let a flood finish arriving before judging the ending.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < (fault == Fault::Flood ? 1500 : 50))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

            const QStringList newErrors = prompts.errors.mid(errorsBefore);
            const QStringList newInfos = prompts.infos.mid(infosBefore);
            // Nothing reported as success that was not; a failure is said, with how far it got.
            if (!o.successText.isEmpty()) {
                const QString success = s.Tx(o.successText.toInt());
                EXPECT_EQ(newInfos.contains(success), ok);
            }
            QString outcome;
            if (ok) {
                outcome = QStringLiteral("done");
            } else {
                QString said;
                for (const QString& e : newErrors)
                    if (!e.startsWith(QStringLiteral("Unit message"))) said = e;
                if (identifyOnly && said.isEmpty() && s.LinkActive())
                    said = QStringLiteral("identifiers missing");  // the command line names them
                EXPECT_FALSE(said.isEmpty()) << "a failure nobody was told of";
                const bool lost = said.contains(QStringLiteral("Link lost")) || s.LinkLost();
                outcome = QStringLiteral("exit %1: %2").arg(ExitCodeFor(ok)).arg(
                    lost ? QStringLiteral("link lost, told") : QStringLiteral("no answer, told"));
                if (said.contains(QStringLiteral(" of "))) outcome += QStringLiteral(" + how far");
            }
            // Consistent afterwards: no busy guard left, no request waiting, and a live link
            // still answers.
            EXPECT_FALSE(s.OperationInProgress());
            EXPECT_FALSE(s.Channel().Waiting());
            EXPECT_LE(prompts.maxDepth, 1);
            if (fault == Fault::Flood) {
                EXPECT_LE(newErrors.size(), 60);
                outcome += QStringLiteral(", %1 boxes").arg(newErrors.size());
            }
            if (s.LinkActive()) {
                f = CleanUnit();
                EXPECT_TRUE(s.RequestIdentity());
            } else {
                EXPECT_TRUE(fault == Fault::LinkLoss || !ok);
            }
            // The unit took every write it got in its own layout: no half-written group.
            EXPECT_EQ(device.Settings().GetState().rejectedWrites, 0);
            // Under faults the link survives, the operations end as expected.
            switch (fault) {
                case Fault::DroppedAcks:
                case Fault::CorruptCrc:
                case Fault::SlowReplies:
                case Fault::Flood:
                    EXPECT_TRUE(ok) << newErrors.join(QLatin1Char('\n')).toStdString();
                    break;
                case Fault::SilentCommand:
                case Fault::LinkLoss:
                    EXPECT_FALSE(ok);
                    break;
            }
            Table()[{op, int(fault)}] = outcome;
            s.CloseLink();
        }
    }
}
