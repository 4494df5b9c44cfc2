#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvex {

// Reads a zip archive held in memory through minizip, whose 1.1 API only opens files: the
// archive is handed to it through I/O callbacks over the buffer. Entries may be stored or
// deflated and encrypted with the traditional PKWARE method.
class MemoryZip {
public:
    // Limits against archives built to exhaust memory.
    static constexpr qint64 kMaxEntrySize = 16 * 1024 * 1024;
    static constexpr qint64 kMaxRatio = 100;

    struct Entry {
        QByteArray data;
        QString problem;  // why the entry was refused (for the log; the user sees text 312)
        bool ok() const { return problem.isEmpty(); }
    };

    // Entry 0, decrypted with the password (empty: none) and inflated. The declared size is
    // checked before anything is allocated, the actual size while inflating.
    static Entry ExtractFirst(const QByteArray& archive, const QByteArray& password);
};

}  // namespace corvex
