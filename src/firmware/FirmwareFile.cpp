/*
 * Turns the bytes of a firmware file into a PreparedImage, and holds the version rules that decide
 * whether an image suits a unit. Prepare descrambles the whole file with the position key and
 * opens the first archive entry with the password built from the stored constant. It then reads
 * the version text after the version marker and checks that the product marker's text holds the
 * product name. Unless the caller turns them off, CheckRules then weighs the version against the
 * unit's hardware bands. Every refusal returns at its first failing step with one shown text and a
 * monitor detail, while warnings are collected and preparation goes on.
 */
#include "firmware/FirmwareFile.h"

#include <QRegularExpression>

#include <cmath>

#include "firmware/MemoryZip.h"
#include "i18n/Texts.h"
#include "link/Frame.h"

namespace corvex {
namespace {

// A zero-terminated text starting at 'from'; the end of the image ends it too.
QByteArray TextAt(const QByteArray& image, qsizetype from) {
    // With no zero byte from 'from' on, the text runs to the end of the image.
    const qsizetype zero = image.indexOf('\0', from);
    return image.mid(from, (zero < 0 ? image.size() : zero) - from);
}

QString Format2(double v) {
    return QString::asprintf("%0.2f", v);
}

// Only the first "%s" is replaced, so successive calls fill successive placeholders in order
// (CheckRules fills the hardware, then the version). A text without one is left as it is.
void FillPlaceholder(QString& text, const QString& value) {
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0) text.replace(at, 2, value);
}

}  // namespace

// Scrambles a copy, so the stored image stays unscrambled and each block size can be given its own
// scrambled copy.
QByteArray PreparedImage::Scrambled(const PositionKey& key, int blockSize) const {
    QByteArray out = image;
    key.ScramblePerBlock(out, blockSize);
    return out;
}

int PreparedImage::AnnouncedVersion() const {
    // Example: version 4.2 gives 420. lround sends a half to the number further from zero.
    return int(std::lround(version * 100));
}

QString FirmwareFile::HardwareFor(double v, double* lowest) {
    // The generation bands tie the image's whole part to the hardware's; 4.18 and 2.12 are the
    // first images for hardware 4.3 and 2.2.
    double from = 0, to = 1.99;
    // Example: v 4.10 falls in the 4 band with the upper end 4.29 and gives "4.00 to 4.29", while
    // 4.18 gives "4.00 to 4.99". Any v below 2 keeps the defaults 0 to 1.99.
    if (v >= 5) {
        from = 5;
        to = 99.99;
    } else if (v >= 4) {
        from = 4;
        to = v < 4.18 ? 4.29 : 4.99;
    } else if (v >= 3) {
        from = 3;
        to = 3.99;
    } else if (v >= 2) {
        from = 2;
        to = v < 2.12 ? 2.19 : 2.99;
    }
    if (lowest) *lowest = from;
    // From 5 on the band is open-ended, so only its lower end is named: 5.3 gives "5.00 or later".
    if (v >= 5) return QStringLiteral("%1 or later").arg(Format2(from));
    return QStringLiteral("%1 to %2").arg(Format2(from), Format2(to));
}

bool FirmwareFile::CheckRules(double v, const Versions& device, const Texts& texts, Result* r) {
    // Hardware is compared rounded to two decimals, the unit's firmware to three, the file's
    // version exactly.
    const bool hw2 = device.HwAtLeast(2), hw3 = device.HwAtLeast(3), hw4 = device.HwAtLeast(4),
               hw5 = device.HwAtLeast(5);
    // Each whole-number threshold of the image must match the hardware's. Example: v 3.5 on
    // hardware 4.0 is refused because (v < 4) is true while hw4 is also true, so !hw4 is false.
    // Images before 4.18 are refused on hardware 4.3 or later, which passes the band tests.
    if ((v < 3) != !hw3 || (v < 2) != !hw2 || (v < 4) != !hw4 || (v < 5) != !hw5 ||
        (v < 4.18 && device.HwAtLeast(4.3))) {
        r->error = texts.Text(332);
        FillPlaceholder(r->error, Format2(device.hardware));
        FillPlaceholder(r->error, Format2(v));
        r->detail = QStringLiteral("version rules");
        return false;
    }
    // Hardware 2.2 running a 2.05 image passes every band test above, so this separate check is
    // what refuses it.
    if (v < 2.12 && device.HwAtLeast(2.2)) {
        r->error = texts.Text(337);
        r->detail = QStringLiteral("hardware 2.2 needs 2.12");
        return false;
    }
    const qint64 f3 = device.F3();
    // A warning only: for example a unit reporting F3 1500 given an image below 1.17, or F3 2050
    // given an image from 2.0 up to but not including 2.04.
    if ((f3 > 1170 && f3 < 2000 && v < 1.17) || (f3 >= 2040 && v >= 2.0 && v < 2.04))
        r->warnings.append(texts.Text(336));
    return true;
}

FirmwareFile::Result FirmwareFile::Prepare(const QByteArray& fileBytes, const PositionKey& key,
                                           const QByteArray& passwordConstant, const Versions& device,
                                           const Texts& texts, bool checkRules) {
    Result r;
    // Each early return hands back r with only error and detail set, so ok stays false.
    const auto fail = [&](int textId, const QString& detail) {
        r.error = texts.Text(textId);
        r.detail = detail;
        return r;
    };
    if (fileBytes.isEmpty()) return fail(315, QStringLiteral("empty file"));

    QByteArray archive = fileBytes;
    // Works on a local copy; the caller's bytes are left as they came.
    key.Descramble(archive);
    const MemoryZip::Entry entry = MemoryZip::ExtractFirst(archive, key.Password(passwordConstant));
    archive.clear();
    // A wrong password gets its own text, which tells a file made with other keys apart from a
    // damaged archive.
    if (!entry.ok()) return fail(entry.wrongPassword ? kWrongKeysText : 312, entry.problem);
    const QByteArray& image = entry.data;

    const qsizetype versionAt = image.indexOf(kVersionMarker);
    const qsizetype productAt = image.indexOf(kProductMarker);
    // Both markers are searched first but judged in order, so an image lacking both is reported
    // for its version.
    if (versionAt < 0) return fail(314, QStringLiteral("no version marker"));

    const QByteArray versionText = TextAt(image, versionAt + kVersionMarker.size()).trimmed();
    static const QRegularExpression kDecimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!kDecimal.match(QString::fromLatin1(versionText)).hasMatch()) {
        // Only the first 32 bytes are echoed, so a marker followed by a long run of bytes cannot
        // flood the message.
        r.error = QStringLiteral("'%1' is not a valid firmware version.")
                      .arg(QString::fromLatin1(versionText.left(32)));
        r.detail = QStringLiteral("version text is not a number");
        return r;
    }
    const double v = versionText.toDouble();
    // Announced in hundredths as a 32-bit number; a unit's version is never 0 or negative.
    if (!(v > 0 && v < kMaxVersion)) {
        r.error = texts.Text(kVersionOutOfRangeText);
        FillPlaceholder(r.error, QString::fromLatin1(versionText.left(32)));
        r.detail = QStringLiteral("version outside 0 < V < 100");
        return r;
    }

    // The text taken here starts at the marker itself and runs to its zero byte. The product name
    // must appear in that span; the name found elsewhere in the image does not count.
    if (productAt < 0 || !TextAt(image, productAt).contains(kProductName))
        return fail(313, QStringLiteral("no product marker with the product name"));

    if (checkRules && !CheckRules(v, device, texts, &r)) return r;

    r.prepared.image = image;
    // The CRC is computed over the unscrambled bytes, the same bytes Size() counts.
    r.prepared.crc = LineCrc16(image);
    r.prepared.version = v;
    r.ok = true;
    return r;
}

}  // namespace corvex
