#pragma once

namespace corvex {

// How a program of ours ends, where the platforms differ: the command line, the window and the
// test programs end the same way.
class ProgramEnd {
public:
    // At once, with code: standard output and error flushed, no exit handler run and, on Windows,
    // no library unloaded (a thread stopped midway may hold a lock that unloading would wait for).
    [[noreturn]] static void Now(int code);
    // The end of main once the work is done, its threads joined, its files closed and its
    // application gone: returns code on Linux, for a normal exit. On Windows the process ends at
    // once (Now). There the C++ runtime's own unloading (libstdc++'s, after the last exit handler,
    // with no other thread left) now and then never returned after a run over several COM ports;
    // and under Wine the server ends with SIGKILL a program whose Linux side outlives its last
    // Windows thread by half a second, which slow exit handlers after main make it do, so that a
    // run that did its work reads as killed.
    static int Finish(int code);
};

}  // namespace corvex
