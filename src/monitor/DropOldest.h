#pragma once

#include <QtGlobal>

namespace corvex {

// Lines kept oldest first under two bounds: at most maxLines of them and maxChars characters in
// all. The oldest leave first; the newest always stays, however long. `chars` is the running
// total of charsOf over the lines; onDrop sees each line just before it leaves.
template <typename Lines, typename CharsOf, typename OnDrop>
void DropOldest(Lines& lines, qsizetype& chars, qsizetype maxLines, qsizetype maxChars, CharsOf charsOf,
                OnDrop onDrop) {
    while (lines.size() > 1 && (qsizetype(lines.size()) > maxLines || chars > maxChars)) {
        chars -= charsOf(lines.front());
        onDrop(lines.front());
        lines.pop_front();
    }
}

template <typename Lines>
void DropOldest(Lines& lines, qsizetype& chars, qsizetype maxLines, qsizetype maxChars) {
    DropOldest(lines, chars, maxLines, maxChars, [](const auto& line) { return qsizetype(line.size()); },
               [](const auto&) {});
}

}  // namespace corvex
