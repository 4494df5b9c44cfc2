/*
 * Gives the firmware tests one test key and password constant. The key is parsed both by the
 * simulator's parser and by the tool's settings parser, so the two sides agree. Helpers pack
 * images into .dat files, and a session fixture installs the key on the in-process unit and the
 * settings on the update.
 */
#pragma once

#include <QTemporaryDir>

#include "SessionFixture.h"
#include "firmware/FirmwareSettings.h"
#include "sim/FirmwarePack.h"

namespace corvex::test {

// A test key of our own; the maker's key is never part of the sources.
inline const QString kTestKeyText = QStringLiteral("17,200,3,99,250,42,7,128,64,1,255,33");
inline const QString kTestConstant = QStringLiteral("Qv7#k9Z");

inline QByteArray TestKeyBytes() {
    return sim::FirmwarePack::ParseKey(kTestKeyText);
}
inline PositionKey TestKey() {
    // Dereferences the parse result without a check, so kTestKeyText must always parse.
    return *FirmwareSettings::ParseKey(kTestKeyText, nullptr);
}

inline FirmwareSettings TestSettings(int stallSeconds = FirmwareSettings::kDefaultStallSeconds) {
    FirmwareSettings s;
    s.key = TestKey();
    s.passwordConstant = kTestConstant.toLatin1();
    s.stallSeconds = stallSeconds;
    return s;
}

inline QByteArray TestDat(const QByteArray& image) {
    return sim::FirmwarePack::Dat(image, TestKeyBytes(), kTestConstant.toLatin1(), nullptr);
}

// The session and the in-process unit, with the test key on both sides and a file to send.
class FirmwareFixture : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        device.Options().firmwareUpdate.positionKey = TestKeyBytes();
        // The unit gets the raw key bytes and the update gets full settings, so both sides
        // scramble and check with the same key.
        update().SetSettings(TestSettings());
    }
    FirmwareUpdate& update() { return tool->Firmware(); }

    QString WriteFile(const QByteArray& bytes, const QString& name = QStringLiteral("fw.dat")) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QString ImageFile(const QByteArray& image) { return WriteFile(TestDat(image)); }

    FirmwareUpdate::Result Run(const QString& path) {
        // The function passed to Run answers with this path when the update asks for a file.
        return update().Run([path] { return path; });
    }
    // Returns the frames the in-process unit received with this command number, in arrival order.
    QList<ParsedFrame> FramesWith(quint16 cmd) const {
        QList<ParsedFrame> out;
        for (const ParsedFrame& f : device.Received())
            if (f.cmd == cmd) out.append(f);
        return out;
    }

    QTemporaryDir dir;
};

}  // namespace corvex::test
