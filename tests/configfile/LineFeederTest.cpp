/*
 * Checks how LineFeeder turns text lines into frames and passes them to a Dispatcher. Clean trims
 * each line and drops a trailing "\r". In File mode it also cuts "//" comments and blanks any line
 * that holds a "$$102" frame; Dump mode keeps both. AsFrame adds a closing comma when one is
 * missing. Feed runs each line through a registered handler and counts the lines it applied,
 * ignored and skipped.
 */
#include <gtest/gtest.h>

#include "configfile/LineFeeder.h"
#include "monitor/MonitorLog.h"
#include "protocol/Dispatcher.h"

namespace corvex::test {

TEST(LineFeederTest, CleansLinesAsTheFileFormatSays) {
    struct Case {
        const char* line;
        LineFeeder::Mode mode;
        const char* expected;
    };
    // Each case shows one cleaning rule. A non-frame line such as "not a frame" is only trimmed
    // here; it is rejected later, by Feed.
    const Case cases[] = {
        {"  $$143,5,0044123,1,1,1,0,0,0,0,0   // slot 2", LineFeeder::Mode::File, "$$143,5,0044123,1,1,1,0,0,0,0,0"},
        {"// only a note", LineFeeder::Mode::File, ""},
        {"   \t ", LineFeeder::Mode::File, ""},
        {"", LineFeeder::Mode::File, ""},
        {"$$102,9,Lift 3", LineFeeder::Mode::File, ""},
        {"$$102,9,Lift 3", LineFeeder::Mode::Dump, "$$102,9,Lift 3"},
        {"x $$102,9,y", LineFeeder::Mode::File, ""},  // anywhere in the line
        {"$$381,4,15\r", LineFeeder::Mode::File, "$$381,4,15"},
        {"not a frame", LineFeeder::Mode::File, "not a frame"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineFeeder::Clean(c.line, c.mode), QByteArray(c.expected)) << c.line;
    // A frame without a closing comma gets one, and a frame that already ends in a comma stays as
    // it is.
    EXPECT_EQ(LineFeeder::AsFrame("$$381,4,15"), QByteArray("$$381,4,15,"));
    EXPECT_EQ(LineFeeder::AsFrame("$$462,4,1,"), QByteArray("$$462,4,1,"));
}

TEST(LineFeederTest, FeedsEveryLineWithoutCrcAndGoesOnAfterABadOne) {
    MonitorLog monitor;
    Dispatcher d(monitor);
    QList<QByteArray> seen;
    d.Register(381, [&](const FrameFields& f) { seen.append(f.Line()); });
    d.Register(143, [&](const FrameFields& f) {
        f.Number(3);  // "x" is not a number: the line fails, the next one still runs
        seen.append(f.Line());
    });
    // The six lines come to 1 applied + 2 ignored + 3 skipped = 6. The three that Clean turns into
    // empty strings match skipped: "", "// c" and the 102 line. The failing 143 line and "garbage"
    // make up ignored.
    const LineFeeder::Outcome out = LineFeeder::Feed(
        d, {"$$143,5,0,x", "", "// c", "$$381,4,15 // call", "$$102,1,Name", "garbage"}, LineFeeder::Mode::File);
    // The 381 handler sees the comment cut off and the comma added by AsFrame.
    EXPECT_EQ(seen, QList<QByteArray>({"$$381,4,15,"}));
    EXPECT_EQ(out.applied, 1);
    EXPECT_EQ(out.ignored, 2);
    EXPECT_EQ(out.skipped, 3);
}

// The unit's own frames are never cut: "//" in a value is part of it.
TEST(LineFeederTest, DumpModeKeepsSlashes) {
    MonitorLog monitor;
    Dispatcher d(monitor);
    QList<QByteArray> seen;
    // Raw(5) is the sixth comma field, counted from "$$602" as field 0.
    d.Register(602, [&](const FrameFields& f) { seen.append(f.Raw(5)); });
    const LineFeeder::Outcome out =
        LineFeeder::Feed(d, {" $$602,1,1,apn,user,pa//ss,2, ", "$$602,2,1,apn,user,x,2 // y"}, LineFeeder::Mode::Dump,
                         false);
    // In the second line, " // y" sits after field 5, so field 5 is still "x".
    EXPECT_EQ(seen, QList<QByteArray>({"pa//ss", "x"}));
    EXPECT_EQ(out.applied, 2);
}

}  // namespace corvex::test
