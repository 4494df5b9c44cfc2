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
    // The limit against archives built to exhaust memory: the entry's declared size and the
    // bytes it actually inflates to. No compression ratio is limited: an image padded with 0xFF
    // compresses far better than 100:1, and the absolute size already bounds what is allocated.
    static constexpr qint64 kMaxEntrySize = 16 * 1024 * 1024;

    struct Entry {
        QByteArray data;
        QString problem;  // why the entry was refused (for the log; the user sees text 312)
        // The archive is intact but its encryption check refuses the password: the file was made
        // with other keys than the ones configured.
        bool wrongPassword = false;
        bool ok() const { return problem.isEmpty(); }
    };

    // Entry 0, decrypted with the password (empty: none) and inflated. The declared size is
    // checked before anything is allocated, the actual size while inflating.
    static Entry ExtractFirst(const QByteArray& archive, const QByteArray& password);
};

}  // namespace corvex
