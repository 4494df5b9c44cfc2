#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace corvex {

// A byte pipe to one device that delivers complete received lines.
class Transport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Transport() override = default;

    // Why the last Open failed: the USB link tells a missing unit and a missing permission apart.
    enum class OpenFailure { None, Other, NotFound, AccessDenied };

    // False with a reason in *error when the device cannot be opened.
    virtual bool Open(QString* error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // False when the bytes could not be handed to the device.
    virtual bool Write(const QByteArray& bytes) = 0;
    virtual QString Name() const = 0;
    virtual bool IsUsb() const { return false; }
    virtual OpenFailure LastOpenFailure() const { return OpenFailure::Other; }

signals:
    // One received line including its CR LF.
    void lineReceived(const QByteArray& line);
    // The device went away while open (unplugged, port vanished).
    void linkLost(const QString& reason);
    // A received message did not fit the receive buffer and was dropped.
    void messageTooLong();
};

}  // namespace corvex
