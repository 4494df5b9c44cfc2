#pragma once

#include <QIcon>

namespace corvex {

// The 16 x 16 pictures of the language box, drawn at run time: tricolours for Bulgarian and
// Lithuanian, a simplified Union flag for English.
class LanguageFlags {
public:
    // 0 Bulgarian, 1 English, 2 Lithuanian.
    static QIcon Icon(int languageIndex);
};

}  // namespace corvex
