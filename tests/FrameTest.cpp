/*
 * Checks the link-layer helpers on literal inputs with exact expected results. Covered are the
 * 16-bit line CRC, adding and checking the "*" trailer, parsing a line into a status, command,
 * message id and pieces, and building requests with a wrapping message-id counter. Also covered
 * are hiding secrets in logged lines, the cp1251 codec, and cutting a byte stream into CRLF-ended
 * lines. Most cases are tables looped with the input streamed into the failure message.
 */
#include <gtest/gtest.h>

#include "i18n/Codec1251.h"
#include "link/Frame.h"
#include "link/LineSplitter.h"

using namespace corvex;

TEST(Frame, CrcCheckValueAndExamples) {
    // The first two results match CRC-16/CCITT-FALSE, whose register starts at 0xFFFF, so an empty
    // line returns 0xFFFF. The third is the decimal value that the trailers below carry.
    EXPECT_EQ(LineCrc16(QByteArrayView("123456789")), 0x29B1);
    EXPECT_EQ(LineCrc16(QByteArrayView("")), 0xFFFF);
    EXPECT_EQ(LineCrc16(QByteArrayView("$$41,2,")), 51036);
}

TEST(Frame, AppendCrc) {
    // AppendCrc ends the body with a comma if it lacks one, then adds "*" and the decimal CRC of
    // that comma-ended body. So "$$41,2" and "$$41,2," give the same frame, and an empty body
    // stays empty.
    const struct { const char* body; const char* frame; } cases[] = {
        {"$$41,2,", "$$41,2,*51036"},
        {"$$41,2", "$$41,2,*51036"},  // the missing comma is added before the CRC
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AppendCrc(c.body), QByteArray(c.frame)) << c.body;
}

TEST(Frame, CheckLineCrc) {
    // Only plain decimal digits after the last "*" are accepted, and a leading zero is fine. A
    // sign, a space, an empty trailer, a second "*" or a missing "*" all fail. The digits are
    // compared as a whole number, not cut to 16 bits, so adding 65536 fails. An empty line passes.
    const struct { const char* line; bool ok; } cases[] = {
        {"$$30,7,*10697", true},   {"$$30,7,*010697", true}, {"$$30,7,*10698", false},
        {"$$30,7,10697", false},   {"$$30,7,*", false},      {"", true},
        {"$$30,7,*10697*", false}, {"$$30,7,*-10697", false}, {"$$30,7,* 10697", false},
        {"$$30,7,*75233", false},  // 10697 + 65536 never matches
    };
    for (const auto& c : cases) EXPECT_EQ(CheckLineCrc(QByteArrayView(c.line)), c.ok) << c.line;
}

TEST(Frame, ParseFrameResults) {
    using S = ParsedFrame::Status;
    // Spaces and CRLF around the line are trimmed, but any other text before "$$" gives NotFrame.
    // With crc on, "$$5" fails as BadCrc before its field count is looked at; with crc off it is
    // TooFewFields. A non-numeric command gives BadNumber.
    const struct { const char* line; bool crc; S status; } cases[] = {
        {"  $$30,7,*10697\r\n", true, S::Accepted},
        {"x$$30,7,*10697", true, S::NotFrame},
        {"", true, S::NotFrame},
        {"$$5", false, S::TooFewFields},
        {"$$5", true, S::BadCrc},
        {"$$", false, S::TooFewFields},
        {"$$a,1,", false, S::BadNumber},
        {"$$102,1,Lift A", false, S::Accepted},  // file lines carry no trailer
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFrame(QByteArrayView(c.line), c.crc).status, c.status) << c.line;
}

TEST(Frame, PiecesKeepTrailerAndEmptyFields) {
    // The pieces keep the "*crc" trailer as their last entry and keep empty fields. The command
    // and message id are also parsed into cmd and msgId.
    const ParsedFrame f = ParseFrame(AppendCrc("$$40,12,1,0,"), true);
    ASSERT_TRUE(f.accepted());
    EXPECT_EQ(f.cmd, 40);
    EXPECT_EQ(f.msgId, 12);
    const QList<QByteArray> expected{"40", "12", "1", "0", "*" + QByteArray::number(LineCrc16("$$40,12,1,0,"))};
    EXPECT_EQ(f.pieces, expected);
    // Without a trailer, the final comma still produces a last empty piece.
    EXPECT_EQ(ParseFrame("$$1,2,,x,", false).pieces, (QList<QByteArray>{"1", "2", "", "x", ""}));
    // Outside 16 bits a number would wrap onto a real command: a bad frame.
    EXPECT_EQ(ParseFrame("$$70000,65537,", false).status, ParsedFrame::Status::BadNumber);
}

TEST(Frame, MsgIdCounterStartsAtTwoAndWraps) {
    // A new counter hands out 2 first, and the out parameter reports the id used. After
    // Reset(65535) the next id is 0 and then 1, so ids wrap past 65535. BuildRequest puts the
    // arguments after the id and then calls AppendCrc.
    MsgIdCounter ids;
    quint16 id = 0;
    EXPECT_EQ(BuildRequest(ids, 41, {}, &id), QByteArray("$$41,2,*51036"));
    EXPECT_EQ(id, 2);
    ids.Reset(65535);
    EXPECT_TRUE(BuildRequest(ids, 41).startsWith("$$41,0,"));
    EXPECT_EQ(BuildRequest(ids, 380, "5,"), AppendCrc("$$380,1,5,"));
}

TEST(Frame, MaskSecretsHidesTheNetworkPassword) {
    // In the shown 600 and 602 frames the sixth piece (index 5) becomes "***" while the trailer is
    // kept. A 601 frame and other commands such as 102 pass through unchanged.
    EXPECT_EQ(MaskSecrets("$$602,9,1,apn,user,secret,2,*123"), QByteArray("$$602,9,1,apn,user,***,2,*123"));
    EXPECT_EQ(MaskSecrets("$$600,9,1,apn,user,pw,*1"), QByteArray("$$600,9,1,apn,user,***,*1"));
    EXPECT_EQ(MaskSecrets("$$601,9,*5"), QByteArray("$$601,9,*5"));
    EXPECT_EQ(MaskSecrets("$$102,9,a,b,c,d,*5"), QByteArray("$$102,9,a,b,c,d,*5"));
}

TEST(Codec1251, RoundTripAndUnknownCharacters) {
    // Characters outside cp1251, such as "Ä" or "漢", become "?", and CanEncode reports false for
    // such text. Decoding all 256 byte values and encoding them back returns the same bytes, so
    // text read from the device never loses a byte.
    const QString text = QStringLiteral("Асансьор №5 – €");
    const QByteArray bytes = cp1251::Encode(text);
    EXPECT_EQ(bytes, QByteArray("\xC0\xF1\xE0\xED\xF1\xFC\xEE\xF0 \xB9" "5 \x96 \x88"));
    EXPECT_EQ(cp1251::Decode(bytes), text);
    EXPECT_EQ(cp1251::Encode(QStringLiteral("Ä漢")), QByteArray("??"));
    EXPECT_FALSE(cp1251::CanEncode(QStringLiteral("ą")));
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    EXPECT_EQ(cp1251::Encode(cp1251::Decode(all)), all);  // every received byte survives
}

TEST(LineSplitter, SplitsAtCrLfAcrossChunks) {
    // Partial data is held across Feed calls. A line is emitted, with its "\r\n", only once the
    // full CRLF has arrived, so a lone "\r" waits and "rest" is held until the next CRLF.
    LineSplitter s;
    EXPECT_TRUE(s.Feed("$$30,2,*1").isEmpty());
    EXPECT_EQ(s.Feed("\r"), QList<QByteArray>{});
    EXPECT_EQ(s.Feed("\n$$30,3,\r\nrest"), (QList<QByteArray>{"$$30,2,*1\r\n", "$$30,3,\r\n"}));
    EXPECT_EQ(s.Feed("\r\n"), QList<QByteArray>{"rest\r\n"});
    // With a limit of 8, a run longer than the limit with no CRLF is dropped, and the splitter
    // goes on cleanly with the data fed next.
    LineSplitter small(8);
    EXPECT_TRUE(small.Feed("0123456789").isEmpty());  // overlong run dropped
    EXPECT_EQ(small.Feed("ab\r\n"), QList<QByteArray>{"ab\r\n"});
}
