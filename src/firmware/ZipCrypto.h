#pragma once

#include <QByteArray>

#include <zlib.h>

namespace corvex {

// Traditional PKWARE encryption of zip entries. Debian's minizip is built without it (a password
// open fails with a parameter error, and the entries it writes encrypted no reader accepts), so
// entries are read and written raw and this does the cipher.
class ZipCrypto {
public:
    explicit ZipCrypto(const QByteArray& password) : table_(get_crc_table()) {
        for (char c : password) Update(quint8(c));
    }
    void Decrypt(char* data, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            const quint8 c = quint8(data[i]) ^ Stream();
            Update(c);
            data[i] = char(c);
        }
    }
    void Encrypt(QByteArray& data) {
        for (char& ch : data) {
            const quint8 plain = quint8(ch);
            ch = char(plain ^ Stream());
            Update(plain);
        }
    }

private:
    quint32 Crc(quint32 crc, quint8 b) const { return quint32(table_[(crc ^ b) & 0xFF]) ^ (crc >> 8); }
    quint8 Stream() const {
        const quint32 t = (k2_ & 0xFFFF) | 2;
        return quint8((t * (t ^ 1)) >> 8);
    }
    void Update(quint8 c) {
        k0_ = Crc(k0_, c);
        k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
        k2_ = Crc(k2_, quint8(k1_ >> 24));
    }

    const z_crc_t* table_;
    quint32 k0_ = 305419896u, k1_ = 591751049u, k2_ = 878082192u;
};

}  // namespace corvex
