#pragma once

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvex::test {

// The end of a test program's main, once its cases have run and its application is gone: returns
// the code on Linux. On Windows the process ends at once with that code (output flushed), as
// corvex-cli does, without the C++ runtime's unloading and the exit handlers after main. Under
// Wine a program that ends through those is ended by the Wine server with SIGKILL when its Linux
// side is still there half a second after its last Windows thread (the server starts that clock
// when the program says goodbye, before the exit handlers run), and a case that passed reads as
// "Subprocess killed"; and the runtime's unloading, with the other threads ended midway, has been
// seen not to return at all.
inline int EndTestProgram(int code) {
#ifdef _WIN32
    std::fflush(stdout);
    std::fflush(stderr);
    ::TerminateProcess(::GetCurrentProcess(), UINT(code));
#endif
    return code;
}

}  // namespace corvex::test
