/*
 * Outside Windows the version is the one the build gave, if any.
 */
#include "app/ExecutableVersion.h"

namespace corvex {

std::optional<std::array<int, 4>> ExecutableVersion::Parts() {
    return BuiltParts();
}

}  // namespace corvex
