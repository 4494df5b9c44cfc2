#include "cli/CliConsole.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace corvex {

namespace {

// mintty and other terminals of MSYS2 and Cygwin are pipes named "\msys-...-ptyN-..." or
// "\cygwin-...-ptyN-...": a terminal all the same.
bool IsMsysTerminal(HANDLE handle) {
    if (::GetFileType(handle) != FILE_TYPE_PIPE) return false;
    struct {
        DWORD length;
        WCHAR name[MAX_PATH];
    } info{};
    if (!::GetFileInformationByHandleEx(handle, FileNameInfo, &info, sizeof info - sizeof(WCHAR)))
        return false;
    const std::wstring_view name(info.name, info.length / sizeof(WCHAR));
    const bool msys =
        name.find(L"msys-") != std::wstring_view::npos || name.find(L"cygwin-") != std::wstring_view::npos;
    return msys && name.find(L"-pty") != std::wstring_view::npos;
}

bool vtOutput = false;

// The console as the program found it: its code pages and the modes of its output handles. The
// console belongs to the window the technician typed in; programs run there after this one
// print in the code page they find.
struct Found {
    UINT outputCp = 0;
    UINT inputCp = 0;
    struct Mode {
        HANDLE handle = nullptr;
        DWORD mode = 0;
    } modes[2];
};
Found found;
std::atomic<bool> restored{false};

void RestoreAtExit() { CliConsole::Restore(); }

}  // namespace

void CliConsole::Prepare() {
    found.outputCp = ::GetConsoleOutputCP();
    found.inputCp = ::GetConsoleCP();
    std::atexit(RestoreAtExit);
    // Text goes out as UTF-8 whatever the console's own code page is, so Bulgarian and
    // Lithuanian arrive as written.
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    // The progress line is redrawn with the same escapes as on other terminals; a console that
    // does not know them gets a line per step instead (IsTerminal says no).
    vtOutput = true;
    int saved = 0;
    for (const DWORD id : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE h = ::GetStdHandle(id);
        DWORD mode = 0;
        if (h == INVALID_HANDLE_VALUE || !h || !::GetConsoleMode(h, &mode)) continue;
        found.modes[saved++] = {h, mode};
        if (!::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) vtOutput = false;
    }
    // Scripts and files on standard input are bytes: no CR LF folding, no end at 0x1A.
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

void CliConsole::Restore() {
    if (found.outputCp == 0 || restored.exchange(true)) return;
    std::fflush(stdout);
    std::fflush(stderr);
    for (const Found::Mode& m : found.modes)
        if (m.handle) ::SetConsoleMode(m.handle, m.mode);
    ::SetConsoleOutputCP(found.outputCp);
    if (found.inputCp != 0) ::SetConsoleCP(found.inputCp);
}

bool CliConsole::IsTerminal(std::FILE* stream) {
    if (!stream) return false;
    const int fd = ::_fileno(stream);
    if (fd < 0) return false;
    const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE || !h) return false;
    // _isatty also says yes for NUL (a character device); only a console answers GetConsoleMode.
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode)) return stream == stdin || vtOutput;
    return IsMsysTerminal(h);
}

}  // namespace corvex
