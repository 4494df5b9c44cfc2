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

    // False with a reason in *error when the device cannot be opened.
    virtual bool Open(QString* error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // False when the bytes could not be handed to the device.
    virtual bool Write(const QByteArray& bytes) = 0;
    virtual QString Name() const = 0;

signals:
    // One received line including its CR LF.
    void lineReceived(const QByteArray& line);
    // The device went away while open (unplugged, port vanished).
    void linkLost(const QString& reason);
};

}  // namespace corvex
