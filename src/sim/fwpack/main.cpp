// corvex-fwpack: builds a firmware file (.dat) from an image, for tests and the demo.
//   corvex-fwpack --key "k0,...,k11" --password-constant TEXT (--image FILE | --version 4.30 --size N)
//   OUT.dat
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include "files/SafeFile.h"
#include "i18n/Codec1251.h"
#include "sim/FirmwarePack.h"

using corvex::SafeFile;
using corvex::sim::FirmwarePack;

// Reads the options, checks them as a whole, gets the image either from a file or by having
// FirmwarePack::MakeImage build one with the given version text, packs it with FirmwarePack::Dat
// and writes the result with SafeFile::WriteAll. Exit code 2 means the arguments were refused, 1
// means the image could not be read or the pack or write failed, and 0 means the file was written.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvex-fwpack"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Builds a scrambled, password-protected firmware file."));
    p.addHelpOption();
    p.addOption(
        {QStringLiteral("key"), QStringLiteral("Position key: 12 decimal values."), QStringLiteral("K")});
    p.addOption({QStringLiteral("password-constant"), QStringLiteral("The 7 stored password characters."),
                 QStringLiteral("TEXT")});
    p.addOption({QStringLiteral("image"), QStringLiteral("Image file (must carry its markers)."),
                 QStringLiteral("FILE")});
    p.addOption({QStringLiteral("version"), QStringLiteral("Make an image with this version text."),
                 QStringLiteral("VER")});
    p.addOption({QStringLiteral("size"), QStringLiteral("Size of the made image (default 65536)."),
                 QStringLiteral("N")});
    p.addOption({QStringLiteral("stored"), QStringLiteral("Store instead of deflating.")});
    p.addPositionalArgument(QStringLiteral("out"), QStringLiteral("The .dat to write."));
    p.process(app);

    const QByteArray key = FirmwarePack::ParseKey(p.value(QStringLiteral("key")));
    // The constant is kept in code page 1251, as the tool reads it from its settings.
    const QByteArray constant = corvex::cp1251::Encode(p.value(QStringLiteral("password-constant")));
    // Every condition must hold: exactly 12 key values, exactly 7 bytes of constant that code page
    // 1251 can encode, exactly one output path, and exactly one of --image or --version, since the
    // equality test refuses both given as well as neither.
    if (key.size() != 12 || constant.size() != 7 ||
        !corvex::cp1251::CanEncode(p.value(QStringLiteral("password-constant"))) ||
        p.positionalArguments().size() != 1 ||
        p.isSet(QStringLiteral("image")) == p.isSet(QStringLiteral("version"))) {
        std::fprintf(stderr,
                     "corvex-fwpack: give --key (12 values), --password-constant (7 characters of code page 1251), "
                     "--image FILE or --version VER, and the output file\n");
        return 2;
    }
    QByteArray image;
    if (p.isSet(QStringLiteral("image"))) {
        QFile in(p.value(QStringLiteral("image")));
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "corvex-fwpack: %s\n", qPrintable(in.errorString()));
            return 1;
        }
        image = in.readAll();
    } else {
        // The version text goes in as Latin-1 bytes; without --size the image is 65536 bytes long.
        image = FirmwarePack::MakeImage(
            p.value(QStringLiteral("version")).toLatin1(),
            p.isSet(QStringLiteral("size")) ? p.value(QStringLiteral("size")).toInt() : 65536);
    }
    QString error;
    // The last argument is 0 with --stored and 6 otherwise; an empty result means packing failed,
    // and the reason is in error.
    const QByteArray dat =
        FirmwarePack::Dat(image, key, constant, &error, p.isSet(QStringLiteral("stored")) ? 0 : 6);
    // WriteAll runs only for a non-empty pack, and both kinds of failure report through the same
    // error text.
    if (dat.isEmpty() || !SafeFile::WriteAll(p.positionalArguments().first(), dat, &error)) {
        std::fprintf(stderr, "corvex-fwpack: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
