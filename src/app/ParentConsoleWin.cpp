#include "app/ParentConsole.h"

#include <windows.h>

#include <io.h>

#include <cstdio>

namespace corvex {

namespace {

// The C runtime's stream has a handle to write to: a console, a pipe or a file it inherited.
bool GoesSomewhere(std::FILE* stream) {
    const int fd = ::_fileno(stream);
    if (fd < 0) return false;
    const intptr_t handle = ::_get_osfhandle(fd);
    return handle != -1 && handle != -2 && handle != 0;
}

}  // namespace

void ParentConsole::Attach() {
    const bool out = GoesSomewhere(stdout);
    const bool err = GoesSomewhere(stderr);
    if (out && err) return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started from Explorer: no console
    // The prompt was shown when the program started; the words begin on a line of their own.
    if (!out && std::freopen("CONOUT$", "w", stdout)) std::fputs("\n", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace corvex
