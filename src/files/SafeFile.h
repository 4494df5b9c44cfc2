#pragma once

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <memory>

namespace corvex {

// Writes a file whole or not at all. A regular file, or one that does not exist yet, is written
// to a temporary file beside it with every write checked, flushed to the disk and only then put
// in the target's place: a full disk, a read-only folder or an error of any write leaves the
// earlier file as it was. A target that is not a regular file (a device, a pipe) cannot be
// replaced and is written directly, every write checked. Every file the tool writes goes through
// here.
class SafeFile {
public:
    explicit SafeFile(const QString& path);
    ~SafeFile();  // discards what was written unless Commit() succeeded
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool Open();
    // The open file, for writers that stream (a PDF, a spreadsheet) and may not look at what
    // each write returns: every write through it is checked here, and a short or failed one
    // makes every later write and Commit() fail.
    QIODevice* Device();
    bool Write(QByteArrayView bytes);
    // Streams what a reader yields (the bytes a library wrote to a file of its own) into this file.
    bool CopyFrom(QIODevice& in);
    // Puts the file in place; false when anything failed since Open(), and the target is then
    // untouched (a regular file) or holds what the device took (a device or pipe).
    bool Commit();
    void Discard();
    // "The file PATH could not be written: WHY" once something failed.
    QString Error() const { return error_; }

    // The whole content in one call.
    static bool WriteAll(const QString& path, const QByteArray& bytes, QString* error);

private:
    class Checked;
    bool Fail(const QString& why);
    QIODevice* Target() const;

    QString path_;
    QString error_;
    bool direct_ = false;
    bool open_ = false;
    std::unique_ptr<QSaveFile> save_;
    std::unique_ptr<QFile> plain_;
    std::unique_ptr<Checked> checked_;
};

}  // namespace corvex
