#pragma once

#include <cstddef>

namespace corvex {

// One user-visible text in the three languages of the tool, UTF-8 encoded.
// Every character must exist in code page 1251: texts end up in frames and files.
struct TextEntry {
    int id;
    const char* bg;  // Bulgarian, Cyrillic
    const char* en;  // English (United Kingdom), plain ASCII
    const char* lt;  // Lithuanian, plain Latin letters without diacritics
};

extern const TextEntry kTextEntries[];
extern const std::size_t kTextEntryCount;

}  // namespace corvex
