#include "app/ExecutableVersion.h"

namespace corvex {

std::optional<std::array<int, 4>> ExecutableVersion::Parts() {
#ifdef CORVEX_VERSION_PARTS
    return std::array<int, 4>{CORVEX_VERSION_PARTS};
#else
    return std::nullopt;
#endif
}

}  // namespace corvex
