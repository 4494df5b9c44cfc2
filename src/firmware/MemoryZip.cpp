/*
 * Extracts the first entry of a zip archive held in a QByteArray. A Cursor over the buffer is
 * handed to minizip through the callback table, so its reads and seeks land on those bytes.
 * ExtractFirst checks the declared size, method and encryption before allocating. It then reads
 * the entry's raw bytes, decrypts them with ZipCrypto and tests the header byte, then copies or
 * inflates the data while counting any output beyond the declared size, and finally compares the
 * CRC. Every failing check returns an Entry naming the reason, and the Closer releases the open
 * entry and archive on each return.
 */
#include "firmware/MemoryZip.h"
#include "firmware/ZipCrypto.h"

#include <QScopeGuard>

#include <minizip/unzip.h>
#include <zlib.h>

#include <cstring>

namespace corvex {
namespace {

// Read position over the archive bytes; the same Cursor serves as minizip's opaque value and as
// its stream handle.
struct Cursor {
    const QByteArray* bytes;
    ZPOS64_T pos = 0;
};

// Only read opens succeed; the file name is ignored and the cursor rewinds to the first byte.
voidpf ZCALLBACK OpenMem(voidpf opaque, const void*, int mode) {
    if (mode & ZLIB_FILEFUNC_MODE_WRITE) return nullptr;
    auto* c = static_cast<Cursor*>(opaque);
    c->pos = 0;
    return c;
}

uLong ZCALLBACK ReadMem(voidpf, voidpf stream, void* buf, uLong size) {
    auto* c = static_cast<Cursor*>(stream);
    const ZPOS64_T total = ZPOS64_T(c->bytes->size());
    // Reading at or past the end yields 0 bytes rather than an error; with 100 bytes and pos 90, a
    // request for 20 copies 10 and leaves pos at 100.
    const ZPOS64_T n = c->pos >= total ? 0 : qMin<ZPOS64_T>(size, total - c->pos);
    if (n) std::memcpy(buf, c->bytes->constData() + c->pos, size_t(n));
    c->pos += n;
    return uLong(n);
}

uLong ZCALLBACK WriteMem(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK TellMem(voidpf, voidpf stream) {
    return static_cast<Cursor*>(stream)->pos;
}

long ZCALLBACK SeekMem(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* c = static_cast<Cursor*>(stream);
    const ZPOS64_T total = ZPOS64_T(c->bytes->size());
    ZPOS64_T target = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            target = offset;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            target = c->pos + offset;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            target = total + offset;
            break;
        default:
            return -1;
    }
    // ZPOS64_T is unsigned, so a target that would fall below zero wraps to a huge value and is
    // refused here as well; seeking exactly to the end is allowed.
    if (target > total) return -1;
    c->pos = target;
    return 0;
}

int ZCALLBACK CloseMem(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK ErrorMem(voidpf, voidpf) {
    return 0;
}

// A non-empty problem is what makes ok() false.
MemoryZip::Entry Refused(const char* why) {
    return {QByteArray(), QString::fromLatin1(why), false};
}

}  // namespace

MemoryZip::Entry MemoryZip::ExtractFirst(const QByteArray& archive, const QByteArray& password) {
    Cursor cursor{&archive};
    zlib_filefunc64_def io{OpenMem, ReadMem, WriteMem, TellMem, SeekMem, CloseMem, ErrorMem, &cursor};
    // The name is passed only to OpenMem, which ignores it.
    unzFile zip = unzOpen2_64("memory", &io);
    if (!zip) return Refused("not a zip archive");
    // Built only after the open succeeded, so every later return closes the archive; entryOpen
    // records whether the current entry still needs closing.
    struct Closer {
        unzFile z;
        bool entryOpen = false;
        ~Closer() {
            if (entryOpen) unzCloseCurrentFile(z);
            unzClose(z);
        }
    } closer{zip};

    if (unzGoToFirstFile(zip) != UNZ_OK) return Refused("archive without entries");
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return Refused("entry information unreadable");
    const qint64 declared = qint64(info.uncompressed_size);
    const bool encrypted = info.flag & 1;
    // Size and method are checked on the declared values before any buffer is allocated.
    if (info.uncompressed_size > ZPOS64_T(kMaxEntrySize)) return Refused("entry larger than 16 MiB");
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return Refused("entry compressed with an unknown method");
    if (encrypted && password.isEmpty()) return Refused("entry encrypted, no password");
    // The raw entry is no larger than the archive that holds it.
    if (info.compressed_size > ZPOS64_T(archive.size())) return Refused("entry larger than the archive");

    int method = 0, level = 0;
    // The last argument asks for raw bytes, so minizip neither inflates nor decrypts; both are
    // done below.
    if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) return Refused("entry cannot be opened");
    closer.entryOpen = true;
    QByteArray raw(qsizetype(info.compressed_size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < raw.size()) {
        // Reads in chunks of at most 1 MiB; a result of zero or less before the compressed size is
        // reached means the data is truncated.
        const int n =
            unzReadCurrentFile(zip, raw.data() + got, unsigned(qMin<qint64>(raw.size() - got, 1 << 20)));
        if (n <= 0) return Refused("entry data cut short");
        got += n;
    }
    // The flag is cleared before closing so the Closer does not close the entry a second time.
    closer.entryOpen = false;
    unzCloseCurrentFile(zip);

    qsizetype start = 0;
    if (encrypted) {
        // The encrypted data starts with a 12-byte header that must be decrypted along with it.
        if (raw.size() < 12) return Refused("encryption header missing");
        ZipCrypto crypto(password);
        crypto.Decrypt(raw.data(), raw.size());
        // The header's last byte repeats the top of the CRC (or of the time with a data
        // descriptor): a wrong password shows here in 255 of 256 cases.
        const quint8 check = (info.flag & 8) ? quint8(info.dosDate >> 8) : quint8(info.crc >> 24);
        if (quint8(raw[11]) != check) {
            Entry e = Refused("the encryption check refuses the password");
            e.wrongPassword = true;
            return e;
        }
        start = 12;
    }

    QByteArray data;
    bool more = false;  // the entry holds more than it declared
    if (info.compression_method == 0) {
        // Stored entry: exactly the declared bytes are kept, and any surplus only sets more.
        data = raw.mid(start, declared);
        more = raw.size() - start > declared;
        if (data.size() < declared) return Refused("entry shorter than declared");
    } else {
        z_stream z{};
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Refused("inflate unavailable");
        auto end = qScopeGuard([&z] { inflateEnd(&z); });
        // The output buffer has the declared size, so the first inflate writes no more than
        // declared bytes.
        data = QByteArray(declared, Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef*>(raw.data() + start);
        z.avail_in = uInt(raw.size() - start);
        z.next_out = reinterpret_cast<Bytef*>(data.data());
        z.avail_out = uInt(declared);
        // An empty declared entry skips the first call, and Z_BUF_ERROR is accepted because a full
        // output buffer with input left over is expected when the entry is larger than declared.
        int rc = declared > 0 ? inflate(&z, Z_FINISH) : Z_BUF_ERROR;
        if (rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) return Refused("entry data damaged");
        if (qint64(z.total_out) < declared) return Refused("entry shorter than declared");
        // Counted, not kept, so a size that lies cannot hide a bomb behind it.
        qint64 actual = qint64(z.total_out);
        char scratch[16384];
        while (rc != Z_STREAM_END) {
            z.next_out = reinterpret_cast<Bytef*>(scratch);
            z.avail_out = sizeof scratch;
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) {
                if (rc == Z_BUF_ERROR && z.avail_out == sizeof scratch) break;  // input used up
                return Refused("entry data damaged");
            }
            actual = qint64(z.total_out);
            if (actual > kMaxEntrySize) return Refused("entry larger than 16 MiB");
        }
        // With more set, the kept data is only a prefix, so the CRC check below is skipped.
        more = actual > declared;
    }
    // Only a whole entry can be checked against its CRC.
    if (!more && crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())) != info.crc)
        return Refused("entry CRC does not match (wrong password or damaged data)");
    // Success: the data with an empty problem.
    return {data, QString(), false};
}

}  // namespace corvex
