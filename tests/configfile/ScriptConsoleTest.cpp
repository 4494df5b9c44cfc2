/*
 * Checks the script console against the simulated unit: how one typed line becomes a checksummed
 * frame with an optional message identifier, how an upload sends lines in order and stops at the
 * first one left unanswered, and how script files are written and read back. The fixture supplies
 * the connected tool, the simulated device, the recorded prompts and the file helpers.
 */
#include "ConfigFixture.h"

#include "script/ScriptConsole.h"

namespace corvex::test {

TEST(ScriptLineTest, PreparedAsSent) {
    // Expected frame: the body, then '*', then the decimal LineCrc16 of that body, so '$$100,1,'
    // is sent as '$$100,1,*' followed by its checksum.
    const auto crc = [](const QByteArray& body) { return body + '*' + QByteArray::number(LineCrc16(body)); };
    struct Case {
        QString line;
        QByteArray frame;  // empty: nothing sent
        // Taken from the second field only when it is a number: 'x' and a line with no second
        // field give none, yet such lines are still sent.
        std::optional<quint16> msgId;
    };
    const Case cases[] = {
        {QStringLiteral("   // a note"), {}, std::nullopt},
        {QStringLiteral(""), {}, std::nullopt},
        {QStringLiteral("$$100,1"), crc("$$100,1,"), 1},
        {QStringLiteral("$$100,1,"), crc("$$100,1,"), 1},
        {QStringLiteral("  $$100,1,5 // five"), crc("$$100,1,5,"), 1},
        {QStringLiteral("$$100,x,5"), crc("$$100,x,5,"), std::nullopt},
        {QStringLiteral("AT+CSQ"), crc("AT+CSQ,"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto p = ScriptConsole::PrepareLine(c.line);
        // A line yields a frame exactly when something other than blanks and a '//' comment is on
        // it; a missing trailing comma is added.
        EXPECT_EQ(p.has_value(), !c.frame.isEmpty()) << c.line.toStdString();
        if (!p) continue;
        EXPECT_EQ(p->frame, c.frame);
        EXPECT_EQ(p->msgId, c.msgId);
    }
}

class ScriptConsoleTest : public ConfigFixture {};

// The unit acknowledges with the script's own identifier, not the tool's counter.
TEST_F(ScriptConsoleTest, SendsLineByLineAndStopsAtTheFirstUnacknowledged) {
    ConnectTo(4.21, 4.3);
    // A short timeout makes the unanswered line in the second upload fail quickly.
    session->Channel().SetTimeoutMs(200);
    ScriptConsole& script = tool->Script();
    auto r = script.ScriptUploadBtnClick({"// set the call duration", "$$381,1,25", "", "$$375,7,4 // attempts"});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.sent, 2);
    EXPECT_EQ(Unit().callDuration, 25);
    EXPECT_EQ(Unit().callAttempts, 4);
    // The identifier 7 comes from the last line sent, '$$375,7,4'.
    EXPECT_EQ(session->Channel().ScriptMsgId(), 7);
    EXPECT_EQ(prompts.infos, QStringList{session->Tx(310)});

    device.ClearReceived();
    r = script.ScriptUploadBtnClick({"$$381,2,30", "not a frame", "$$375,3,5"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.sent, 1);
    // failedLine counts from zero: 'not a frame' gets no answer, so '$$375,3,5' is never sent and
    // callAttempts stays 4.
    EXPECT_EQ(r.failedLine, 1);
    EXPECT_EQ(Sent(), QList<quint16>{381});
    EXPECT_EQ(Unit().callAttempts, 4);
    EXPECT_EQ(prompts.errors, QStringList{session->Tx(309)});

    prompts.infos.clear();
    device.ClearReceived();
    r = script.ScriptUploadBtnClick({});
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(device.Received().isEmpty());
    EXPECT_EQ(prompts.infos, QStringList{session->Tx(310)});
}

TEST_F(ScriptConsoleTest, SavedAndLoadedIn1251WithCrLf) {
    const QString path = Path(QStringLiteral("script.txt"));
    const QStringList lines{QStringLiteral("$$263,1,Вход"), QStringLiteral("// край")};
    ASSERT_TRUE(tool->Script().SaveScript(path, lines));
    EXPECT_EQ(ReadAll(path), QByteArray("$$263,1,\xC2\xF5\xEE\xE4\r\n// \xEA\xF0\xE0\xE9\r\n"));
    QString text, error;
    ASSERT_TRUE(ConfigFile::ReadText(path, &text, &error));
    EXPECT_EQ(text, QStringLiteral("$$263,1,Вход\r\n// край\r\n"));
    WriteAll(path, QByteArray("\xEF\xBB\xBF$$381,1,\xD0\x92\r\n"));  // UTF-8 with its mark
    ASSERT_TRUE(ConfigFile::ReadText(path, &text, &error));
    EXPECT_EQ(text, QStringLiteral("$$381,1,В\r\n"));
    EXPECT_FALSE(ConfigFile::ReadText(Path(QStringLiteral("missing.txt")), &text, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace corvex::test
