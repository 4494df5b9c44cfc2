#pragma once

#include <cstddef>

namespace corvex {

// One user-visible text in the three languages of the tool, UTF-8 encoded.
// Bulgarian and English use only characters of code page 1251; Lithuanian is written with its
// own letters, which the code page lacks (no text of the table is sent to a unit).
struct TextEntry {
    int id;
    const char* bg;  // Bulgarian, Cyrillic
    const char* en;  // English (United Kingdom), plain ASCII
    const char* lt;  // Lithuanian, with its own letters (ą, č, ę, ė, į, š, ų, ū, ž)
};

extern const TextEntry kTextEntries[];
extern const std::size_t kTextEntryCount;

}  // namespace corvex
