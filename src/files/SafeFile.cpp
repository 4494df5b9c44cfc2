#include "files/SafeFile.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace corvex {

namespace {

// Flushes the file's data to the disk, so that a disk that takes the data but cannot store it
// says so before the earlier file is replaced. A file system that cannot sync is no error.
bool SyncToDisk(QFileDevice& file) {
    const int fd = file.handle();
    if (fd < 0) return true;
#ifdef Q_OS_WIN
    return _commit(fd) == 0;
#else
    if (::fsync(fd) == 0) return true;
    return errno == EINVAL || errno == EROFS || errno == ENOTSUP;
#endif
}

}  // namespace

// What a streaming writer sees: each of its writes goes through SafeFile::Write, so that a
// writer that ignores a short write cannot hide it (a later write that succeeds would otherwise
// clear the file's error).
class SafeFile::Checked : public QIODevice {
public:
    explicit Checked(SafeFile& owner) : owner_(owner) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        return owner_.Write(QByteArrayView(data, len)) ? len : -1;
    }

private:
    SafeFile& owner_;
};

SafeFile::SafeFile(const QString& path) : path_(path) {}

SafeFile::~SafeFile() { Discard(); }

bool SafeFile::Fail(const QString& why) {
    if (error_.isEmpty()) error_ = QStringLiteral("The file %1 could not be written: %2").arg(path_, why);
    return false;
}

bool SafeFile::Open() {
    error_.clear();
    const QFileInfo info(path_);
    if (info.isDir()) return Fail(QStringLiteral("it is a folder"));
    // A device or a pipe: nothing to put in its place, and a temporary file beside /dev/full
    // would replace the device itself.
    direct_ = info.exists() && !info.isFile();
    // Unbuffered: each write reaches the system at once and its failure is seen at that write;
    // a buffered tail that fails at close would otherwise pass unnoticed.
    const auto mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (direct_) {
        plain_ = std::make_unique<QFile>(path_);
        if (!plain_->open(mode)) return Fail(plain_->errorString());
    } else {
        if (!info.absoluteDir().exists()) return Fail(QStringLiteral("the folder %1 does not exist").arg(info.absolutePath()));
        save_ = std::make_unique<QSaveFile>(path_);
        if (!save_->open(mode)) return Fail(save_->errorString());
    }
    open_ = true;
    return true;
}

QIODevice* SafeFile::Target() const {
    if (save_) return save_.get();
    return plain_.get();
}

QIODevice* SafeFile::Device() {
    if (!open_) return nullptr;
    if (!checked_) checked_ = std::make_unique<Checked>(*this);
    return checked_.get();
}

bool SafeFile::Write(QByteArrayView bytes) {
    QIODevice* d = Target();
    if (!open_ || !d) return Fail(QStringLiteral("it is not open"));
    if (!error_.isEmpty()) return false;
    if (bytes.isEmpty()) return true;
    qint64 written = d->write(bytes.data(), bytes.size());
    // A write the system took only in part says why at the next one (a full disk, a quota).
    if (written > 0 && written < bytes.size()) {
        const qint64 more = d->write(bytes.data() + written, bytes.size() - written);
        if (more > 0) written += more;
    }
    if (written != bytes.size()) {
        const QString why = d->errorString();
        if (save_) save_->cancelWriting();
        const bool known = !why.isEmpty() && why != QStringLiteral("Unknown error");
        return Fail(QStringLiteral("%1 (%2 of %3 bytes were taken)")
                        .arg(known ? why : QStringLiteral("the system took no more"))
                        .arg(qMax<qint64>(written, 0))
                        .arg(bytes.size()));
    }
    return true;
}

bool SafeFile::CopyFrom(QIODevice& in) {
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty()) {
            if (in.atEnd()) break;
            if (save_) save_->cancelWriting();
            return Fail(QStringLiteral("its content could not be read back: %1").arg(in.errorString()));
        }
        if (!Write(chunk)) return false;
    }
    return error_.isEmpty();
}

bool SafeFile::Commit() {
    if (!open_) return Fail(QStringLiteral("it is not open"));
    open_ = false;
    checked_.reset();
    if (direct_) {
        const bool ok = error_.isEmpty() && plain_->error() == QFileDevice::NoError && plain_->flush();
        const QString why = plain_->errorString();
        plain_->close();
        plain_.reset();
        return ok ? true : Fail(why);
    }
    if (!error_.isEmpty()) {
        save_->cancelWriting();
        save_.reset();
        return false;
    }
    if (save_->error() != QFileDevice::NoError) {
        const QString why = save_->errorString();
        save_->cancelWriting();
        save_.reset();
        return Fail(why);
    }
    if (!SyncToDisk(*save_)) {
        save_->cancelWriting();
        save_.reset();
        return Fail(QStringLiteral("the disk did not take the data"));
    }
    const bool ok = save_->commit();
    const QString why = save_->errorString();
    save_.reset();
    return ok ? true : Fail(why);
}

void SafeFile::Discard() {
    checked_.reset();
    if (save_) {
        save_->cancelWriting();
        save_.reset();  // QSaveFile removes its temporary file when not committed
    }
    if (plain_) {
        plain_->close();
        plain_.reset();
    }
    open_ = false;
}

bool SafeFile::WriteAll(const QString& path, const QByteArray& bytes, QString* error) {
    SafeFile f(path);
    const bool ok = f.Open() && f.Write(bytes) && f.Commit();
    if (!ok && error) *error = f.Error();
    return ok;
}

}  // namespace corvex
