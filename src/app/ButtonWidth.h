#pragma once

#include <initializer_list>

class QPushButton;

namespace corvex {

// Room for the longest of these texts in any language, so that a button does not change its
// size when its caption or the language changes.
void ReserveTextWidth(QPushButton* button, std::initializer_list<int> textIds);

}  // namespace corvex
