#pragma once

#include <array>
#include <optional>

namespace corvex {

// The program's four version parts: on Windows read from the executable's version resource,
// as Explorer shows them; elsewhere the ones it was built with.
class ExecutableVersion {
public:
    static std::optional<std::array<int, 4>> Parts();

private:
    // The parts this program was built with, where the build gave them.
    static std::optional<std::array<int, 4>> BuiltParts() {
#ifdef CORVEX_VERSION_PARTS
        return std::array<int, 4>{CORVEX_VERSION_PARTS};
#else
        return std::nullopt;
#endif
    }
};

}  // namespace corvex
