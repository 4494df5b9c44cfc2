#include <gtest/gtest.h>

// Run only when asked (scripts/windows/test-wine.sh checks how a test program ends): a program
// whose case failed must end with a failure code, also where it ends without the exit handlers.
TEST(ProgramEnd, DISABLED_AFailedCaseEndsTheProgramWithAFailureCode) { FAIL() << "fails on purpose"; }
