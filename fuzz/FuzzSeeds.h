#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "link/Frame.h"
#include "sim/SimDevice.h"

namespace corvex::fuzz {

// One Qt application for the whole run: the session's objects need an event loop.
inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    // The tool's own log lines about bad frames would be most of the run's time.
    QLoggingCategory::setFilterRules(QStringLiteral("corvex.*=false"));
}

struct Profile {
    double fw, hw;
};
inline const Profile kProfiles[] = {{2.04, 2.2}, {2.10, 2.2}, {2.12, 2.2}, {4.00, 4.2}, {4.21, 4.3}, {5.05, 5.0}};

// A valid frame of every command the simulated unit answers, for every profile: what a unit
// sends, for the fuzzer to start from.
inline QList<QByteArray> DeviceFrames() {
    QList<QByteArray> frames;
    for (const Profile& p : kProfiles) {
        sim::SimDevice device({.firmware = p.fw, .hardware = p.hw});
        for (int cmd = 1; cmd < 1000; ++cmd)
            for (const QByteArray& args : {QByteArray(), QByteArray("F,500,"), QByteArray("1,")})
                for (const QByteArray& line :
                     device.Answer(AppendCrc("$$" + QByteArray::number(cmd) + ",2," + args)))
                    if (!line.startsWith("$$30,") && !frames.contains(line)) frames.append(line);
    }
    return frames;
}

// Whether a seed gets past the target's first check (a frame that parses, a document that is
// an object): a seed that does not only ever tests that check.
using SeedGate = std::function<bool(const QByteArray& seed)>;

// With CORVEX_FUZZ_SEEDS=<folder>, the seeds are written there once (scripts/fuzz.sh). With
// CORVEX_FUZZ_CHECK_SEEDS=1 (every build of a target runs it so) each seed goes through the
// gate, and one that stops there fails the build.
inline void WriteSeeds(const QList<QByteArray>& seeds, const SeedGate& gate = {}) {
    if (!qEnvironmentVariableIsEmpty("CORVEX_FUZZ_CHECK_SEEDS")) {
        const QByteArray name = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit();
        if (!gate) {
            std::fprintf(stderr, "%s: %lld seeds, no gate to check them against\n", name.constData(),
                         qlonglong(seeds.size()));
            std::exit(0);
        }
        int stopped = 0;
        for (int i = 0; i < seeds.size(); ++i)
            if (!gate(seeds[i])) {
                if (++stopped <= 5)
                    std::fprintf(stderr, "%s: seed %d stops at the first check: %s\n", name.constData(), i,
                                 seeds[i].left(80).toPercentEncoding(" ,.:;{}[]\"*$").constData());
            }
        std::fprintf(stderr, "%s: %lld seeds, %d stop at the first check\n", name.constData(), qlonglong(seeds.size()),
                     stopped);
        std::exit(seeds.isEmpty() || stopped > 0 ? 1 : 0);
    }
    const QByteArray dir = qgetenv("CORVEX_FUZZ_SEEDS");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    for (int i = 0; i < seeds.size(); ++i) {
        QFile f(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("seed-%1").arg(i)));
        if (f.open(QIODevice::WriteOnly)) f.write(seeds[i]);
    }
    std::exit(0);
}

// Whether every line of bytes is a frame with a valid CRC (the first byte skipped when it picks
// the unit).
inline bool EveryLineAFrame(QByteArrayView bytes) {
    int frames = 0;
    for (const QByteArray& line : bytes.toByteArray().split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.isEmpty()) continue;
        if (!ParseFrame(l, true).accepted()) return false;
        ++frames;
    }
    return frames > 0;
}

}  // namespace corvex::fuzz
