#pragma once

#include <QByteArray>
#include <QString>

namespace corvex {

// A file or folder name for a C library that opens files with a narrow (char) name, as
// libxlsxwriter does. On Windows such a name is in the ANSI code page, which may not hold every
// character of the real name; then the name is empty and the caller writes somewhere else.
class NarrowPath {
public:
    // The name the C runtime's fopen opens as this existing file or folder; empty when none.
    static QByteArray Of(const QString& existingPath);
};

}  // namespace corvex
