/*
 * On Windows, Now and Finish both flush the standard streams and then terminate the process at
 * once, so no library unloading runs.
 */
#include "process/ProgramEnd.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace corvex {

void ProgramEnd::Now(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), UINT(code));
    std::_Exit(code);  // not reached
}

int ProgramEnd::Finish(int code) { Now(code); }

}  // namespace corvex
