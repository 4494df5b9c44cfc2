#include "events/NarrowPath.h"

#include <QFile>

namespace corvex {

// File names are bytes; Qt's encoding of them is the one the C library gets.
QByteArray NarrowPath::Of(const QString& existingPath) {
    return QFile::encodeName(existingPath);
}

}  // namespace corvex
