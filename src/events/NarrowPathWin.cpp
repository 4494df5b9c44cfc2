#include "events/NarrowPath.h"

#include <QDir>

#include <windows.h>

#include <vector>

namespace corvex {

namespace {

// The name in the ANSI code page, when every character survives the way there and back.
QByteArray InAnsiCodePage(const QString& path) {
    const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
    // UTF-8 holds every name, and takes neither the flag nor the question.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    const int size =
        ::WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, nullptr, 0, nullptr, utf8 ? nullptr : &lossy);
    if (size <= 0 || lossy) return {};
    std::vector<char> narrow(static_cast<size_t>(size));
    ::WideCharToMultiByte(CP_ACP, flags, wide.c_str(), -1, narrow.data(), size, nullptr,
                          utf8 ? nullptr : &lossy);
    if (lossy) return {};
    return QByteArray(narrow.data());
}

}  // namespace

// With the UTF-8 code page of the manifest every name fits; on a system that ignores it, the
// short (8.3) name of the file, where the volume keeps one, is plain ASCII.
QByteArray NarrowPath::Of(const QString& existingPath) {
    if (QByteArray direct = InAnsiCodePage(existingPath); !direct.isEmpty()) return direct;
    const std::wstring wide = QDir::toNativeSeparators(existingPath).toStdWString();
    const DWORD size = ::GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::vector<wchar_t> shortName(size);
    if (::GetShortPathNameW(wide.c_str(), shortName.data(), size) == 0) return {};
    return InAnsiCodePage(QString::fromWCharArray(shortName.data()));
}

}  // namespace corvex
