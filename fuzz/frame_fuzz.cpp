// Frame parsing and line splitting: whatever bytes arrive.
#include <cstddef>
#include <cstdint>

#include "FuzzSeeds.h"
#include "i18n/Codec1251.h"
#include "link/Frame.h"
#include "link/LineSplitter.h"
#include "protocol/FrameFields.h"

using namespace corvex;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    QList<QByteArray> seeds;
    for (const QByteArray& f : fuzz::DeviceFrames()) seeds.append(f + "\r\n");
    fuzz::WriteSeeds(seeds, [](const QByteArray& s) { return fuzz::EveryLineAFrame(s); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // Split at a point the input chooses, as two reads would deliver it.
    LineSplitter splitter(64);
    const qsizetype cut = size > 0 ? qsizetype(data[0]) % (qsizetype(size) + 1) : 0;
    QList<QByteArray> lines = splitter.Feed(bytes.first(cut));
    lines += splitter.Feed(bytes.sliced(cut));
    for (const QByteArray& line : lines)
        if (line.size() > 66) __builtin_trap();  // 64 and CR LF
    // The parsers take the whole input as one line as well.
    lines.append(bytes.toByteArray());
    for (const QByteArray& line : lines) {
        for (bool crc : {true, false}) {
            ParsedFrame f = ParseFrame(line, crc);
            (void)CheckLineCrc(line);
            (void)MaskSecrets(line);
            if (!f.accepted()) continue;
            const FrameFields fields(f.pieces, f.line, f.cmd, f.msgId);
            for (int i = 0; i < fields.Count() + 1; ++i) {
                try {
                    (void)fields.Text(i);
                    (void)fields.Number(i);
                } catch (const FrameError&) {
                }
                (void)fields.NumberOr(i, 0);
            }
        }
    }
    (void)cp1251::Encode(cp1251::Decode(bytes.toByteArray()));
    return 0;
}
