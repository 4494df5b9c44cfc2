/*
 * On POSIX, Now flushes both streams and ends through _Exit, which runs no exit handlers; Finish
 * returns the code.
 */
#include "process/ProgramEnd.h"

#include <cstdio>
#include <cstdlib>

namespace corvex {

void ProgramEnd::Now(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

int ProgramEnd::Finish(int code) { return code; }

}  // namespace corvex
