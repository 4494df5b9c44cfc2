// Script files as the command line's "config script" and the script page read them: any bytes
// in the file, each line prepared and sent to a unit connected afresh, which acknowledges what
// it can read.
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzUnit.h"
#include "configfile/ConfigFile.h"
#include "script/ScriptConsole.h"

using namespace corvex;

namespace {
// Lines after these are sent the same way; the run stays fast.
constexpr int kMaxLines = 12;

QString ScriptPath() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("fuzz.txt"));
}

bool ReadScript(QByteArrayView bytes, QStringList* lines) {
    {
        QFile f(ScriptPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write(bytes.data(), bytes.size());
    }
    QString text, error;
    if (!ConfigFile::ReadText(ScriptPath(), &text, &error)) {
        if (error.isEmpty()) __builtin_trap();  // a refusal always says why
        return false;
    }
    *lines = text.split(QLatin1Char('\n'));
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    fuzz::WriteSeeds(
        {"// read the identity and the serial number\r\n$$91,1,\r\n$$95,2,\r\n",
         "$$601,3,1,0,\r\n  // blank and comment lines\r\n\r\n$$16,4,F,500,\r\n",
         "$$41,7\r\n$$456,8,\r\n$$455,9,3,\r\n",
         "\xef\xbb\xbf$$91,1,\r\n$$105,2,\r\n"},
        [](const QByteArray& s) {
            QStringList lines;
            if (!ReadScript(s, &lines)) return false;
            for (const QString& l : lines)
                if (ScriptConsole::PrepareLine(l)) return true;
            return false;
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringList lines;
    if (!ReadScript(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), &lines)) return 0;
    if (lines.size() > kMaxLines) lines.resize(kMaxLines);
    auto unit = std::make_unique<fuzz::Connected>(fuzz::kProfiles[4], true, false);
    unit->tool->GetSession().Channel().SetTimeoutMs(30);
    const ScriptConsole::Result r = unit->tool->Script().ScriptUploadBtnClick(lines);
    if (r.sent > r.total || (!r.ok && (r.failedLine < 0 || r.failedLine >= lines.size()))) __builtin_trap();
    QCoreApplication::processEvents();
    return 0;
}
