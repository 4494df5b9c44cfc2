#pragma once

#include <cstdio>

namespace corvex {

// The terminal the command line talks to, where the platforms differ: whether a stream is a
// terminal (for progress redrawn in place and for questions), and the one-time set-up that makes
// text reach it as UTF-8 and standard input come as bytes, undone as the program ends.
class CliConsole {
public:
    // Once at start, before anything is printed or read. What it changes in the console (which
    // outlives the program) is put back at exit.
    static void Prepare();
    // Puts the console back as Prepare found it (also done at exit).
    static void Restore();
    // Ends the program at once with code (a second Ctrl+C, or after the first one stopped what
    // could be stopped): the console put back, then ProgramEnd::Now.
    [[noreturn]] static void QuitNow(int code);
    // The end of main once the command is done, its threads joined, its files closed and the
    // application gone: the console put back, then ProgramEnd::Finish (returns the code on
    // Linux; ends the process at once on Windows).
    static int Finish(int code);
    // A terminal a person looks at: progress is redrawn in place there and questions are asked.
    static bool IsTerminal(std::FILE* stream);
};

}  // namespace corvex
