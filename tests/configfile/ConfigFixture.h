#pragma once

#include <QFile>
#include <QTemporaryDir>

#include "numbers/NumbersMT.h"
#include "settings/SettingsFixture.h"
#include "sim/SimConfig.h"
#include "tool/ConfigDiff.h"

namespace corvex::test {

// A session on the in-process unit with a scratch folder for files.
class ConfigFixture : public SettingsFixture {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    static QByteArray ReadAll(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteAll(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The commands of a file's lines, in order.
    static QList<int> Commands(const QByteArray& text) {
        QList<int> out;
        for (const QByteArray& line : text.split('\n'))
            if (line.startsWith("$$")) out.append(line.mid(2, line.indexOf(',') - 2).toInt());
        return out;
    }

    QTemporaryDir dir;
};

}  // namespace corvex::test
