#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "firmware/PositionKey.h"
#include "protocol/Versions.h"

namespace corvex {

class Texts;

// A firmware image ready for transfer: the image as the unit will hold it, its CRC-16 over
// those bytes, and the version from its version marker.
struct PreparedImage {
    QByteArray image;  // unscrambled
    quint16 crc = 0;
    double version = 0;

    quint32 Size() const { return quint32(image.size()); }
    int BlockCount(int blockSize) const {
        return blockSize > 0 ? int((image.size() + blockSize - 1) / blockSize) : 0;
    }
    // The image with the transfer scrambling of this block size.
    QByteArray Scrambled(const PositionKey& key, int blockSize) const;
    // Version as announced: hundredths, halves away from zero.
    int AnnouncedVersion() const;
};

// Turns a firmware file (.dat) into a prepared image: file descrambling, the password-protected
// archive opened in memory, entry 0 extracted, markers, product and version rules, CRC.
class FirmwareFile {
public:
    static inline const QByteArray kVersionMarker = QByteArrayLiteral("##$$##$$:");
    static inline const QByteArray kProductMarker = QByteArrayLiteral("##((##)):");
    static inline const QByteArray kProductName = QByteArrayLiteral("CORVEX_PANEL");

    struct Result {
        bool ok = false;
        QString error;         // the one text shown when the file is refused
        QString detail;        // for the monitor: what exactly was wrong
        QStringList warnings;  // shown, and the preparation went on
        PreparedImage prepared;
    };

    // The file was made with other keys than the configured ones.
    static constexpr int kWrongKeysText = 1100;
    static constexpr int kVersionOutOfRangeText = 1101;
    // A firmware version is a number above 0 and below 100 (announced in hundredths).
    static constexpr double kMaxVersion = 100;

    // device: the connected unit's versions (both 0 in the boot loader). checkRules false leaves
    // the version rules to the caller (a loader that does not report its hardware).
    static Result Prepare(const QByteArray& fileBytes, const PositionKey& key,
                          const QByteArray& passwordConstant, const Versions& device, const Texts& texts,
                          bool checkRules = true);
    // The version rules for an image of version v on a unit with these versions: false with the
    // text in result->error; the downgrade warning is added to result->warnings.
    static bool CheckRules(double v, const Versions& device, const Texts& texts, Result* result);
    // The hardware versions an image of version v is meant for, as the rules allow them
    // ("4.00 to 4.99"), and the lowest of them.
    static QString HardwareFor(double v, double* lowest = nullptr);
};

}  // namespace corvex
