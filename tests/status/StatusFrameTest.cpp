// Status frames (command 40) decoded into the panel's state: the polarity rule on both sides of
// firmware 4.00, the optional step-up and onboard fields, the voltage limits, and frames that
// stop at a missing or malformed field.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "status/StatusFrame.h"

namespace corvex::test {
namespace {

// One table row. fw and hw form the Versions passed to Apply, line is the raw frame, and complete
// is the value Apply must return.
struct Case {
    const char* name;
    double fw, hw;
    std::string line;
    bool complete;
    std::function<void(StatusState&)> before;  // state left by earlier frames
    // Runs after Apply whatever it returned, so a row can check what an incomplete frame still
    // wrote and what it left alone.
    std::function<void(const StatusState&)> check;
};

// What an earlier frame left: every value shown, every voltage red, all bits set.
void Stale(StatusState& s) {
    // Marks every field, so a check can tell a value the frame wrote from one it left in place.
    s.inputs = 0x0F;
    s.outputs = 0x07;
    s.hintInputs = 0x03;
    s.hintOutputs = 0x03;
    s.charger = true;
    s.signal = 11;
    s.supply = 1.0;
    s.battery = 1.0;
    s.stepup = 1.0;
    s.onboard = 4.0;
    s.supplyRed = s.batteryRed = s.stepupRed = s.onboardRed = true;
}

const Case kCases[] = {
    {"before 4.00 an input field of 0 is all inputs active, output 8 is outputs 1-3 on", 3.99, 4.2,
     "$$40,7,0,8,70,12.00,4.00,*123", true, nullptr,
     [](const StatusState& s) {
         // Before 4.00 the bits arrive inverted within their width: input field 0 gives ~0 & 0x0F
         // = 0x0F, and output field 8 gives ~8 & 0x07 = 0x07.
         EXPECT_EQ(s.inputs, 0x0F);
         EXPECT_EQ(s.outputs, 0x07);
         EXPECT_FALSE(s.charger);  // the charger flag exists from 4.00 only
         EXPECT_EQ(s.hintInputs, 0x03);
         EXPECT_EQ(s.hintOutputs, 0x03);
     }},
    {"from 4.00 the same fields are used as sent: all off, charger shown", 4.0, 4.2,
     "$$40,7,0,8,70,12.00,4.00,12.00,3.90,*123", true, Stale,
     [](const StatusState& s) {
         // From 4.00 the same fields are taken as sent: 0 stays 0, and 8 & 0x07 = 0 leaves outputs
         // 1 to 3 off.
         EXPECT_EQ(s.inputs, 0);
         EXPECT_EQ(s.outputs, 0);
         EXPECT_TRUE(s.charger);
         EXPECT_EQ(s.hintInputs, 0);
         EXPECT_EQ(s.hintOutputs, 0);
         EXPECT_EQ(s.signal, 70);
         EXPECT_DOUBLE_EQ(s.stepup, 12.0);
         EXPECT_DOUBLE_EQ(s.onboard, 3.9);
         // Stale set every red flag, so this shows that a complete frame with in-range voltages
         // clears them all.
         EXPECT_FALSE(s.supplyRed || s.batteryRed || s.stepupRed || s.onboardRed);
     }},
    {"limits are inclusive: 8.0 V and 90.0 V supply, 2.4 V battery are normal", 4.21, 4.2,
     "$$40,7,5,2,55,8.0,2.4,8.0,4.4,*1", true, Stale,
     [](const StatusState& s) {
         EXPECT_EQ(s.inputs, 5);
         EXPECT_EQ(s.outputs, 2);
         // This row sits on the edges that the next rows cross by 0.01, so none of these values
         // may be red.
         EXPECT_FALSE(s.supplyRed || s.batteryRed || s.stepupRed || s.onboardRed);
     }},
    {"just outside: 7.99 V supply, 4.41 V battery, 13.6 V step-up, 3.49 V onboard are red", 4.21, 4.2,
     "$$40,7,0,0,55,7.99,4.41,13.6,3.49,*1", true, nullptr,
     [](const StatusState& s) { EXPECT_TRUE(s.supplyRed && s.batteryRed && s.stepupRed && s.onboardRed); }},
    {"90.01 V supply is red", 4.21, 4.3, "$$40,7,0,0,55,90.01,4.0,12.0,4.0,*1", true, nullptr,
     [](const StatusState& s) { EXPECT_TRUE(s.supplyRed); }},
    {"hardware 4.3: no step-up display, its field is not read nor checked", 4.21, 4.3,
     "$$40,7,0,0,55,12.0,4.0,13.6,4.0,*1", true, nullptr,
     [](const StatusState& s) {
         // On hardware 4.3 a step-up of 13.6 V, red on 4.2, is neither stored nor checked.
         EXPECT_FALSE(s.hasStepup);
         EXPECT_FALSE(s.stepupRed);
         EXPECT_DOUBLE_EQ(s.onboard, 4.0);
     }},
    {"before 4.00 a frame that ends with the battery is complete", 3.5, 4.2, "$$40,7,3,0,55,12.0,4.0,*1", true,
     nullptr, [](const StatusState& s) { EXPECT_FALSE(s.hasStepup || s.hasOnboard); }},
    {"4.00 on hardware 4.3 without the onboard field: the previous onboard value is kept and checked", 4.0, 4.3,
     "$$40,7,0,0,55,12.0,4.0,*1", true,
     [](StatusState& s) {
         // The frame carries no onboard field, so the 3.0 set here must survive and then be
         // checked; it is below the 3.49 shown red above, so it turns red.
         s.onboard = 3.0;
         s.onboardRed = false;
     },
     [](const StatusState& s) {
         EXPECT_DOUBLE_EQ(s.onboard, 3.0);
         EXPECT_TRUE(s.onboardRed);
     }},
    {"4.00 on hardware 4.2 without the optional fields: the trailer fails as the step-up value", 4.0, 4.2,
     "$$40,7,1,1,55,12.0,4.0,*1", false, Stale,
     [](const StatusState& s) {
         // On 4.2 hardware the "*1" trailer is read where the step-up value should be and fails.
         // Apply returns false; fields up to the battery are written, but colouring, charger and
         // hints are not.
         EXPECT_EQ(s.inputs, 1);
         EXPECT_DOUBLE_EQ(s.battery, 4.0);
         EXPECT_TRUE(s.supplyRed);  // no colouring for this frame
         EXPECT_TRUE(s.charger);    // nor the charger
         EXPECT_EQ(s.hintInputs, 0x03);  // nor the hints
     }},
    {"a malformed battery field in the middle: signal, supply and lamps applied, the rest kept", 4.21, 4.2,
     "$$40,7,1,0,62,12.50,4.x,12.0,3.9,*1", false, Stale,
     [](const StatusState& s) {
         // Inputs, outputs, signal and supply come before "4.x" and are applied; battery and
         // step-up keep Stale's 1.0, and the frame is counted once as broken.
         EXPECT_EQ(s.inputs, 1);
         EXPECT_EQ(s.outputs, 0);
         EXPECT_EQ(s.signal, 62);
         EXPECT_DOUBLE_EQ(s.supply, 12.5);
         EXPECT_DOUBLE_EQ(s.battery, 1.0);
         EXPECT_DOUBLE_EQ(s.stepup, 1.0);
         EXPECT_TRUE(s.supplyRed && s.batteryRed);
         EXPECT_TRUE(s.charger);
         EXPECT_EQ(s.hintOutputs, 0x03);
         EXPECT_EQ(s.framesBroken, 1);
     }},
    {"a voltage written with an exponent is not a number", 4.21, 4.3, "$$40,7,0,0,62,1e1,4.0,1,4,*1",
     false, Stale, [](const StatusState& s) { EXPECT_DOUBLE_EQ(s.supply, 1.0); }},
    {"a missing output field: nothing applied", 4.21, 4.3, "$$40,7,3", false, Stale,
     [](const StatusState& s) {
         // "$$40,7,3" ends before the output field, so even the input field present is not
         // applied.
         EXPECT_EQ(s.inputs, 0x0F);
         EXPECT_EQ(s.framesBroken, 1);
     }},
    {"a non-numeric input field: nothing applied", 4.21, 4.3, "$$40,7,on,0,1,2,3,4,5,*1", false, Stale,
     [](const StatusState& s) { EXPECT_EQ(s.outputs, 0x07); }},
    // Values no unit can report are unknown: neither shown as numbers nor checked by the limits.
    {"signal 4294967346 (50 above 2^32) is unknown, not 50 %", 4.21, 4.3, "$$40,7,0,0,4294967346,12.0,4.0,12.0,4.0,*1",
     true, Stale,
     [](const StatusState& s) {
         // A value past 2^32 is not wrapped to 50: the signal becomes unknown while the other
         // voltages stay known.
         EXPECT_FALSE(s.signalOk);
         EXPECT_TRUE(s.supplyOk && s.batteryOk && s.onboardOk);
     }},
    {"signal -5 % and 101 % are unknown, 0 % and 100 % are not", 4.21, 4.3, "$$40,7,0,0,-5,12.0,4.0,12.0,4.0,*1",
     true, nullptr, [](const StatusState& s) { EXPECT_FALSE(s.signalOk); }},
    {"signal 101 %", 4.21, 4.3, "$$40,7,0,0,101,12.0,4.0,12.0,4.0,*1", true, nullptr,
     [](const StatusState& s) { EXPECT_FALSE(s.signalOk); }},
    {"signal 0 % and 100 V supply are plausible", 4.21, 4.3, "$$40,7,0,0,0,100,0,12.0,4.0,*1", true, nullptr,
     [](const StatusState& s) {
         // Plausible is not the same as in limits: 100 V is above the 90.0 V supply limit and 0 V
         // is below the 2.4 V battery limit, so both are known and red.
         EXPECT_TRUE(s.signalOk && s.supplyOk && s.batteryOk);
         EXPECT_TRUE(s.supplyRed && s.batteryRed);
     }},
    {"a 300-digit supply and a negative battery are unknown and not coloured", 4.21, 4.3,
     std::string("$$40,7,0,0,50,1") + std::string(299, '0') + ",-0.5,12.0,100.01,*1", true, Stale,
     [](const StatusState& s) {
         // The supply is 10^299, and the negative battery and 100.01 V onboard are unknown; their
         // red flags, all set by Stale, are cleared rather than kept.
         EXPECT_TRUE(s.signalOk);
         EXPECT_FALSE(s.supplyOk || s.batteryOk || s.onboardOk);
         EXPECT_FALSE(s.supplyRed || s.batteryRed || s.onboardRed);
     }},
    // Below hardware 4.3 the step-up field is read and checked: no unit reports 100.01 V or -1 V.
    {"hardware 4.2: a step-up of 100.01 V is unknown and not coloured", 4.21, 4.2,
     "$$40,7,0,0,55,12.0,4.0,100.01,4.0,*1", true, Stale,
     [](const StatusState& s) {
         // Below 4.3 the step-up field is read, but 100.01 V is no plausible value, so it is
         // neither known nor red.
         EXPECT_TRUE(s.hasStepup);
         EXPECT_FALSE(s.stepupOk);
         EXPECT_FALSE(s.stepupRed);
         EXPECT_TRUE(s.supplyOk && s.batteryOk && s.onboardOk);
     }},
    {"hardware 4.2: a step-up of -1 V is unknown, 0 V is plausible and red", 4.21, 4.2,
     "$$40,7,0,0,55,12.0,4.0,-1,4.0,*1", true, Stale,
     [](const StatusState& s) {
         EXPECT_FALSE(s.stepupOk);
         EXPECT_FALSE(s.stepupRed);
         // A fresh state fed a step-up of exactly 0 V shows the lower edge: 0 is plausible and
         // outside the limits.
         StatusState zero;
         ASSERT_TRUE(StatusFrame::Apply("$$40,7,0,0,55,12.0,4.0,0,4.0,*1", Versions{4.21, 4.2}, zero));
         EXPECT_TRUE(zero.stepupOk && zero.stepupRed);
     }},
    {"a frame without its input and output fields says so", 4.21, 4.3, "$$40,7,*1", false, Stale,
     [](const StatusState& s) { EXPECT_FALSE(s.lastFrameHadBits); }},
    {"a line of one field is no status", 4.21, 4.3, "$$40", false, Stale,
     [](const StatusState& s) { EXPECT_EQ(s.framesBroken, 0); }},
    {"a line without $$ is no status", 4.21, 4.3, "40,7,0,0,55,12.0,4.0,12.0,4.0,*1", false, Stale,
     [](const StatusState& s) { EXPECT_EQ(s.framesBroken + s.framesApplied, 0); }},
};

class StatusFrameTable : public ::testing::TestWithParam<Case> {};

TEST_P(StatusFrameTable, Decodes) {
    const Case& c = GetParam();
    StatusState s;
    if (c.before) c.before(s);
    // The view wraps the string's data with its size for the call; c.line outlives Apply, and the
    // returned bool is compared with the row's complete flag.
    EXPECT_EQ(StatusFrame::Apply(QByteArrayView(c.line.data(), qsizetype(c.line.size())), Versions{c.fw, c.hw}, s), c.complete) << c.name;
    c.check(s);
}

// Tests are named case0, case1 and so on by row index, because the row descriptions contain spaces
// and punctuation that gtest does not accept in names.
INSTANTIATE_TEST_SUITE_P(Cases, StatusFrameTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(StatusOutputCommand, FollowsTheReportedStateNotTheCaption) {
    const struct {
        int output;
        quint16 off, on;
    } rows[] = {{1, 393, 396}, {2, 399, 402}, {3, 408, 409}};
    for (const auto& r : rows) {
        // The command depends only on the output number and the wanted state, so a caption in any
        // language cannot change it.
        EXPECT_EQ(StatusFrame::OutputCommand(r.output, false), r.off);
        EXPECT_EQ(StatusFrame::OutputCommand(r.output, true), r.on);
    }
    // An output outside 1 to 3 yields 0, meaning no command.
    EXPECT_EQ(StatusFrame::OutputCommand(4, false), 0);
}

}  // namespace
}  // namespace corvex::test
