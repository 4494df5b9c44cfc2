#pragma once

#include <gtest/gtest.h>

#include "process/ProgramEnd.h"

namespace corvex::test {

// A test program's main: its cases run inside an application of type App (body runs them and
// may set up and clean up around them); the program ends once the application is gone, as the
// tool's own programs do (ProgramEnd::Finish).
template <class App, class Body>
int RunTestProgram(int argc, char** argv, Body body) {
    int rc = 0;
    {
        App app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        rc = body();
    }
    return ProgramEnd::Finish(rc);
}

template <class App>
int RunTestProgram(int argc, char** argv) {
    return RunTestProgram<App>(argc, argv, [] { return RUN_ALL_TESTS(); });
}

}  // namespace corvex::test
