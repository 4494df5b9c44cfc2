#pragma once

#include <cstdio>

namespace corvex {

// The terminal the command line talks to, where the platforms differ: whether a stream is a
// terminal (for progress redrawn in place and for questions), and the one-time set-up that makes
// text reach it as UTF-8 and standard input come as bytes.
class CliConsole {
public:
    // Once at start, before anything is printed or read.
    static void Prepare();
    // A terminal a person looks at: progress is redrawn in place there and questions are asked.
    static bool IsTerminal(std::FILE* stream);
};

}  // namespace corvex
