#include "cli/CliConsole.h"

#include <unistd.h>

namespace corvex {

// Qt writes UTF-8 on Unix, and a terminal understands the escapes of the progress line.
void CliConsole::Prepare() {}

void CliConsole::Restore() {}

bool CliConsole::IsTerminal(std::FILE* stream) {
    return stream && ::isatty(::fileno(stream)) == 1;
}

}  // namespace corvex
