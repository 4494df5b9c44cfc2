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
    // Puts the console back as Prepare found it; for the ways out that skip exit handlers.
    static void Restore();
    // A terminal a person looks at: progress is redrawn in place there and questions are asked.
    static bool IsTerminal(std::FILE* stream);
};

}  // namespace corvex
