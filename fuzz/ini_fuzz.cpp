// The INI files the tool reads back: window places, grid widths, port, language, the monitor's
// state and the firmware section, whatever a hand edit or a broken disk left in them.
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "FuzzSeeds.h"
#include "firmware/FirmwareSettings.h"
#include "tool/StoredPlacement.h"
#include "tool/WindowStore.h"

using namespace corvex;

namespace {
// One temporary folder for the whole run, kept in a static so it lives until exit. Every call
// returns the same file path, so the seed gate and each input overwrite one file in turn.
QString IniPath() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("fuzz.ini"));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    fuzz::WriteSeeds({"[QVServMainF]\nLeft=2147483647\nTop=2147483647\nWidth=1000\nHeight=-2147483648\n",
                      "[TransferViewM]\nLeft=-2147483648\nTop=10\nWidth=1e19\nHeight=wide\n",
                      "[Firmware]\nPositionKey=1,2,3,4,5,6,7,8,9,10,11,12\nPasswordConstant=abcdefg\n"
                      "StallTimeoutSeconds=99999999999\n",
                      "[Firmware]\nPositionKey=\"1,2,3\"\nPasswordConstant=@ByteArray(\\0\\x1)\n",
                      "[QVServMainF]\nMaximized=true\n[MainP]\nWidth=99999999999\n[NumbersGrid]\nPhNum=2147483647\n"
                      "In1=-5\nSMS%201=@Variant(\\0\\0\\0\\x7f)\n[EventsGrid]\nEvTS=1e9\n",
                      "[Port]\nType=usb\nName=/dev/ttyUSB0\\0\\n\n[LanguageCBox]\nItemIndex=-1\n[DockCB]\nChecked=maybe\n",
                      "[DockModeCB]\nChecked=false\n[StayOnTopCB]\nChecked=1\n[TransferViewM]\nDockedWidth=-2147483648\n"},
                     [](const QByteArray& seed) {
                         QFile f(IniPath());
                         // Truncate drops whatever the previous seed left, so only this seed's
                         // bytes are read back.
                         if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
                         f.write(seed);
                         // Closing flushes the bytes before QSettings opens the same path.
                         f.close();
                         const QSettings s(IniPath(), QSettings::IniFormat);
                         // A seed passes only if QSettings reads it without a format error and
                         // finds at least one key. A file with no keys would only ever test the
                         // defaults.
                         return s.status() == QSettings::NoError && !s.allKeys().isEmpty();
                     });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The scope closes the file before any reader opens it.
        QFile f(IniPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // A 1920 by 1080 screen. The callback tells Read whether a stored corner lies on it.
    const QRect screen(0, 0, 1920, 1080);
    for (const char* group : {"QVServMainF", "TransferViewM"}) {
        QSettings s(IniPath(), QSettings::IniFormat);
        const StoredPlacement p = StoredPlacement::Read(s, QLatin1String(group), QSize(200, 150), QSize(400, 600),
                                                        [&](QPoint at) { return screen.contains(at); });
        // Whatever the file holds, such as Width=1e19 or Height=-2147483648, the size must come
        // back between 200 by 150 and StoredPlacement::kLimit.
        if (p.size.width() < 200 || p.size.height() < 150 || p.size.width() > StoredPlacement::kLimit ||
            p.size.height() > StoredPlacement::kLimit)
            __builtin_trap();
        // Corner plus size is computed as a window's placement would be. A sanitizer then catches
        // an overflow from a corner such as Left=2147483647.
        if (p.topLeft) (void)QRect(*p.topLeft, p.size).bottomRight();
    }
    {
        QSettings s(IniPath(), QSettings::IniFormat);
        const WindowStore w = WindowStore::Read(s, 3, 1);
        if (w.language < 0 || w.language > 2 || w.mainPWidth < 0 || w.mainPWidth > StoredPlacement::kLimit)
            __builtin_trap();
        for (int width : w.numbersGrid)
            if (width < 1 || width > StoredPlacement::kLimit) __builtin_trap();
        // A seed's Type=usb must come back as USB, COM or empty.
        if (!w.portType.isEmpty() && w.portType != QLatin1String("USB") && w.portType != QLatin1String("COM"))
            __builtin_trap();
        const MonitorStore m = MonitorStore::Read(s, 460);
        if (m.dockedWidth < MonitorStore::kMinDockedWidth || m.dockedWidth > StoredPlacement::kLimit) __builtin_trap();
    }
    QString error;
    const FirmwareSettings fw = FirmwareSettings::Load(IniPath(), QString(), QString(), &error);
    // Even StallTimeoutSeconds=99999999999 must leave a positive stall time.
    if (fw.stallSeconds <= 0) __builtin_trap();
    return 0;
}
