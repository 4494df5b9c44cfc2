#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "files/SafeFile.h"

namespace corvex {
namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(SafeFileTest, ReplacesTheTargetOnlyWhenCommitted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.txt"));
    ASSERT_TRUE(SafeFile::WriteAll(path, "earlier backup\r\n", nullptr));
    {
        SafeFile f(path);
        ASSERT_TRUE(f.Open());
        ASSERT_TRUE(f.Write("half of a new"));
        // Not committed: gone with the object, the earlier file stays.
    }
    EXPECT_EQ(ReadAll(path), "earlier backup\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.txt")});
    ASSERT_TRUE(SafeFile::WriteAll(path, "new backup\r\n", nullptr));
    EXPECT_EQ(ReadAll(path), "new backup\r\n");
}

TEST(SafeFileTest, FailuresSayWhatFailedAndLeaveNothing) {
    QTemporaryDir dir;
    struct Case {
        QString path;
        const char* words;
    } cases[] = {
        {dir.filePath(QStringLiteral("no-such-folder/a.txt")), "does not exist"},
        {dir.path(), "folder"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(SafeFile::WriteAll(c.path, "x", &error)) << c.path.toStdString();
        EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.words))) << error.toStdString();
    }
}

#ifndef Q_OS_WIN
// A device is written directly (never replaced by a file of ours), and its refusal is a failure.
TEST(SafeFileTest, ADeviceThatTakesNothingFails) {
    QString error;
    EXPECT_FALSE(SafeFile::WriteAll(QStringLiteral("/dev/full"), QByteArray(10000, 'x'), &error));
    EXPECT_TRUE(error.contains(QLatin1String("/dev/full"))) << error.toStdString();
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/full")).exists());
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
    EXPECT_TRUE(SafeFile::WriteAll(QStringLiteral("/dev/null"), "x", &error));
}
#endif

// Run by tests/files/full_disk.sh on a small file system with a few KiB left (the folder in
// CORVEX_FULL_FOLDER). A streaming writer that ignores what a write returns (as a PDF or image
// writer does) cannot have a short write put in place of the earlier file.
TEST(SafeFileTest, AStreamThatDoesNotFitOnAFullDiskFails) {
    const QString folder = qEnvironmentVariable("CORVEX_FULL_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "needs CORVEX_FULL_FOLDER (run by full_disk.sh)";
    const QString path = QDir(folder).filePath(QStringLiteral("stream.txt"));
    ASSERT_TRUE(SafeFile::WriteAll(path, "earlier\r\n", nullptr));
    SafeFile f(path);
    ASSERT_TRUE(f.Open());
    f.Device()->write(QByteArray(256 * 1024, 'x'));  // partly taken, the rest refused
    EXPECT_FALSE(f.Commit());
    EXPECT_TRUE(f.Error().contains(path)) << f.Error().toStdString();
    EXPECT_EQ(ReadAll(path), "earlier\r\n");
    QFile::remove(path);
}

}  // namespace
}  // namespace corvex
