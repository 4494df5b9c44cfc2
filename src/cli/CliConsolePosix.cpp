#include "cli/CliConsole.h"

#include <unistd.h>

#include <cstdlib>

namespace corvex {

// Qt writes UTF-8 on Unix, and a terminal understands the escapes of the progress line.
void CliConsole::Prepare() {}

void CliConsole::Restore() {}

void CliConsole::QuitNow(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

int CliConsole::Finish(int code) { return code; }

bool CliConsole::IsTerminal(std::FILE* stream) {
    return stream && ::isatty(::fileno(stream)) == 1;
}

}  // namespace corvex
