#pragma once

#include <gtest/gtest.h>

namespace corvex::test {

// A test program's main: its cases run inside an application of type App (body runs them and
// may set up and clean up around them). A test program ends through the normal exit: under Wine,
// test programs that ended at once (TerminateProcess) were now and then joined by a program started
// beside them that failed at once without a line of output.
template <class App, class Body>
int RunTestProgram(int argc, char** argv, Body body) {
    App app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return body();
}

template <class App>
int RunTestProgram(int argc, char** argv) {
    return RunTestProgram<App>(argc, argv, [] { return RUN_ALL_TESTS(); });
}

}  // namespace corvex::test
