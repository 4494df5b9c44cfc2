#pragma once

#include <QByteArray>

#include <array>

namespace corvex {

// The 12-value key of the firmware files: it scrambles the file, builds the archive password
// from the stored constant and scrambles each transferred block. Byte p is shifted by K[p mod 12].
class PositionKey {
public:
    static constexpr int kLength = 12;

    PositionKey() = default;
    explicit PositionKey(const std::array<quint8, kLength>& values) : k_(values) {}

    const std::array<quint8, kLength>& Values() const { return k_; }

    // One continuous key position from the first byte to the last.
    void Descramble(QByteArray& bytes) const { Apply(bytes, 0, bytes.size(), -1); }
    void Scramble(QByteArray& bytes) const { Apply(bytes, 0, bytes.size(), +1); }
    // The key restarts at K[0] at every block boundary.
    void ScramblePerBlock(QByteArray& bytes, int blockSize) const;
    void DescramblePerBlock(QByteArray& bytes, int blockSize) const;
    // The archive password: character i of the stored constant decreased by K[i mod 12].
    QByteArray Password(const QByteArray& storedConstant) const;

private:
    void Apply(QByteArray& bytes, qsizetype from, qsizetype to, int sign) const;

    std::array<quint8, kLength> k_{};
};

}  // namespace corvex
