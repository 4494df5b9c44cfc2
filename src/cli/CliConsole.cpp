/*
 * Both endings put the console back before ProgramEnd ends the program.
 */
#include "cli/CliConsole.h"

#include "process/ProgramEnd.h"

namespace corvex {

void CliConsole::QuitNow(int code) {
    Restore();
    ProgramEnd::Now(code);
}

int CliConsole::Finish(int code) {
    Restore();
    return ProgramEnd::Finish(code);
}

}  // namespace corvex
