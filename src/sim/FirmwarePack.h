#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace corvex::sim {

// Builds firmware files (.dat) as the maker of the units does: a zip archive whose entry 0 is
// the image, encrypted with the password made from the stored constant, then the whole archive
// scrambled with the position key. For tests, the simulated unit and the demo.
class FirmwarePack {
public:
    struct Entry {
        QByteArray name;
        QByteArray data;
    };

    // An image with the version and product markers and size bytes in all (at least the markers).
    static QByteArray MakeImage(const QByteArray& versionText, int size, bool withProduct = true,
                                bool withVersion = true);
    // A zip archive in memory; level 0 stores, 1-9 deflates; empty password: no encryption.
    // Empty on failure, with the reason in *error.
    static QByteArray Zip(const QList<Entry>& entries, const QByteArray& password, int level, QString* error);
    // The password: character i of the stored constant decreased by key[i mod 12].
    static QByteArray Password(const QByteArray& key, const QByteArray& storedConstant);
    // Adds key[p mod 12] to byte p from the first byte to the last.
    static QByteArray Scramble(QByteArray bytes, const QByteArray& key);
    // The whole .dat for one image.
    static QByteArray Dat(const QByteArray& image, const QByteArray& key, const QByteArray& storedConstant,
                          QString* error, int level = 6);
    // "k0,...,k11" into 12 bytes; empty on a malformed text.
    static QByteArray ParseKey(const QString& text);
};

}  // namespace corvex::sim
