/*
 * Reads the four version parts from the running executable's fixed file version info, and falls
 * back to the parts the build gave when any step of that fails.
 */
#include "app/ExecutableVersion.h"

#include <windows.h>

#include <vector>

namespace corvex {

namespace {

std::optional<std::array<int, 4>> FromResource() {
    wchar_t path[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    // A length equal to the buffer size means the path was cut off, so no version is read from a
    // truncated name.
    if (length == 0 || length >= std::size(path)) return std::nullopt;
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) return std::nullopt;
    std::vector<char> block(size);
    if (!::GetFileVersionInfoW(path, 0, size, block.data())) return std::nullopt;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize) || !info ||
        infoSize < sizeof(VS_FIXEDFILEINFO) || info->dwSignature != 0xFEEF04BD)
        return std::nullopt;
    return std::array<int, 4>{int(HIWORD(info->dwFileVersionMS)), int(LOWORD(info->dwFileVersionMS)),
                              int(HIWORD(info->dwFileVersionLS)), int(LOWORD(info->dwFileVersionLS))};
}

}  // namespace

// A program without a version resource (the tests) has the version it was built with.
std::optional<std::array<int, 4>> ExecutableVersion::Parts() {
    if (const auto parts = FromResource()) return parts;
    return BuiltParts();
}

}  // namespace corvex
