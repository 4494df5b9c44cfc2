/*
 * Builds synthetic firmware images and packs them as a one-entry zip archive. The archive uses the
 * traditional zip cipher when a password exists, and then every byte is shifted by a 12-byte key.
 * Dat chains these steps and derives the zip password from the same key. ParseKey reads that key
 * from comma-separated text.
 */
#include "sim/FirmwarePack.h"
#include "firmware/ZipCrypto.h"

#include <QFile>
#include <QTemporaryDir>

#include <minizip/zip.h>
#include <zlib.h>

namespace corvex::sim {

QByteArray FirmwarePack::MakeImage(const QByteArray& versionText, int size, bool withProduct,
                                   bool withVersion) {
    QByteArray head;
    if (withVersion) head += "##$$##$$:" + versionText + '\0';
    if (withProduct) head += QByteArrayLiteral("##((##)):CORVEX_PANEL") + '\0';
    QByteArray image(qMax<qsizetype>(size, head.size()), Qt::Uninitialized);
    // Code-like filler: compresses a little, never to nothing.
    quint32 x = 0x12345678u;
    for (qsizetype i = 0; i < image.size(); ++i) {
        x = x * 1103515245u + 12345u;
        // The mask alternates every 64 bytes between full bytes and bytes limited to their low
        // five bits.
        image[i] = char((x >> 16) & ((i & 64) ? 0xFF : 0x1F));
    }
    // The header goes at offset 256 when the image minus the header leaves at least 256 bytes,
    // else at 0. Size 1000 with a 40-byte header puts it at 256; size 200 puts it at 0.
    image.replace(image.size() - head.size() >= 256 ? 256 : 0, head.size(), head);
    return image;
}

namespace {

// Negative window bits give a raw deflate stream with no zlib header or trailer, the form zip
// entries hold. A deflateBound-sized buffer lets one Z_FINISH call finish, and any other result
// returns empty.
QByteArray RawDeflate(const QByteArray& data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

}  // namespace

QByteArray FirmwarePack::Zip(const QList<Entry>& entries, const QByteArray& password, int level,
                             QString* error) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("fw.zip")));
    // minizip writes to a file, so the archive is built in a temporary directory, read back, and
    // removed along with dir.
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    if (!zip) {
        if (error) *error = QStringLiteral("cannot create the archive");
        return {};
    }
    bool ok = true;
    quint32 seed = 0x9E3779B9u;
    for (const Entry& e : entries) {
        zip_fileinfo info{};
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size()));
        QByteArray raw = level == 0 ? e.data : RawDeflate(e.data, level);
        const bool encrypt = !password.isEmpty();
        if (encrypt) {
            // Ten random bytes, then the top two bytes of the CRC, which the reader checks.
            QByteArray head(12, Qt::Uninitialized);
            for (int i = 0; i < 10; ++i) head[i] = char((seed = seed * 1664525u + 1013904223u) >> 24);
            head[10] = char(crc >> 16);
            head[11] = char(crc >> 24);
            raw = head + raw;
            ZipCrypto(password).Encrypt(raw);
        }
        // raw mode 1 makes minizip store the prepared bytes unchanged, and flagBase 1 marks the
        // entry encrypted; the real size and CRC are supplied at close.
        ok = zipOpenNewFileInZip4_64(zip, e.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     level == 0 ? 0 : Z_DEFLATED, level, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                                     Z_DEFAULT_STRATEGY, nullptr, 0, 0, encrypt ? 1 : 0,
                                     e.data.size() >= 0xFFFFFFFFLL) == ZIP_OK &&
             zipWriteInFileInZip(zip, raw.constData(), unsigned(raw.size())) == ZIP_OK &&
             zipCloseFileInZipRaw64(zip, ZPOS64_T(e.data.size()), crc) == ZIP_OK;
        if (!ok) break;
    }
    // The archive is closed even after a failed entry, and either failure fails the whole call.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    QFile f(QFile::decodeName(path));
    if (!ok || !f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot write the archive");
        return {};
    }
    return f.readAll();
}

// Subtracts the key bytes cyclically, modulo 256. A key of any length but 12 gives an empty
// password, and Zip then stores the entry unencrypted.
QByteArray FirmwarePack::Password(const QByteArray& key, const QByteArray& storedConstant) {
    if (key.size() != 12) return {};
    QByteArray p = storedConstant;
    for (qsizetype i = 0; i < p.size(); ++i) p[i] = char(quint8(p[i]) - quint8(key.at(i % 12)));
    return p;
}

// Adds the key bytes cyclically, modulo 256: a byte 0xF0 with key byte 0x20 becomes 0x10. Other
// key lengths leave the bytes unchanged.
QByteArray FirmwarePack::Scramble(QByteArray bytes, const QByteArray& key) {
    if (key.size() != 12) return bytes;
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(quint8(bytes[i]) + quint8(key.at(i % 12)));
    return bytes;
}

QByteArray FirmwarePack::Dat(const QByteArray& image, const QByteArray& key, const QByteArray& storedConstant,
                             QString* error, int level) {
    const QByteArray zip = Zip({{"firmware.bin", image}}, Password(key, storedConstant), level, error);
    return zip.isEmpty() ? QByteArray() : Scramble(zip, key);
}

// Needs exactly 12 comma-separated decimal values from 0 to 255, with blanks around them allowed;
// 11 values or a 256 give an empty key.
QByteArray FirmwarePack::ParseKey(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 12) return {};
    QByteArray key;
    for (const QString& p : parts) {
        bool ok = false;
        const uint v = p.trimmed().toUInt(&ok);
        if (!ok || v > 255) return {};
        key.append(char(v));
    }
    return key;
}

}  // namespace corvex::sim
