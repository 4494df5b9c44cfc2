/*
 * Shifts each byte by the 12-value key, adding when scrambling and subtracting when descrambling.
 * The key runs either continuously over the whole buffer or restarts at every block boundary.
 * Password descrambles a copy of the stored constant.
 */
#include "firmware/PositionKey.h"

namespace corvex {

void PositionKey::Apply(QByteArray& bytes, qsizetype from, qsizetype to, int sign) const {
    char* d = bytes.data();
    int p = 0;
    for (qsizetype i = from; i < to; ++i) {
        // The arithmetic wraps modulo 256: byte 250 with key 10 becomes 4 with sign +1, and sign
        // -1 turns 4 back into 250.
        d[i] = char(quint8(quint8(d[i]) + sign * k_[p]));
        if (++p == kLength) p = 0;
    }
}

void PositionKey::ScramblePerBlock(QByteArray& bytes, int blockSize) const {
    // A non-positive block size leaves the bytes unchanged; with a block size of 5 and 12 bytes,
    // the ranges 0-5, 5-10 and 10-12 each start at K[0].
    if (blockSize <= 0) return;
    for (qsizetype at = 0; at < bytes.size(); at += blockSize)
        Apply(bytes, at, qMin(bytes.size(), at + blockSize), +1);
}

void PositionKey::DescramblePerBlock(QByteArray& bytes, int blockSize) const {
    if (blockSize <= 0) return;
    for (qsizetype at = 0; at < bytes.size(); at += blockSize)
        Apply(bytes, at, qMin(bytes.size(), at + blockSize), -1);
}

QByteArray PositionKey::Password(const QByteArray& storedConstant) const {
    QByteArray password = storedConstant;
    Descramble(password);
    return password;
}

}  // namespace corvex
