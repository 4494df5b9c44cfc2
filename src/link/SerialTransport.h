#pragma once

#include <QSerialPort>
#include <QTimer>

#include "link/LineSplitter.h"
#include "link/Transport.h"

namespace corvex {

// A COM port at 115200 8N1 without flow control. Any port name works, pseudo-terminals
// included, which the port list never shows.
class SerialTransport : public Transport {
    Q_OBJECT
public:
    explicit SerialTransport(const QString& portName, QObject* parent = nullptr);
    ~SerialTransport() override;

    bool Open(QString* error) override;
    void Close() override;
    bool IsOpen() const override;
    bool Write(const QByteArray& bytes) override;
    QString Name() const override { return port_.portName(); }

    static constexpr qint32 kBaudRate = 115200;

    // What to do about a port this user may not open, by the port's owner, group and mode.
    static QString PermissionAdvice(const QString& location, const QString& owner, const QString& group, uint mode);
    // Why an open port stopped working, in the technician's terms: the system's own words for
    // it ("No such file or directory" when an adapter is pulled) name no cause.
    static QString LossReason(QSerialPort::SerialPortError error, bool portStillThere);

private:
    void OnReadyRead();
    void DeliverPending();
    void OnError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    QTimer readPoll_;  // where the platform asks for reads to be started (SerialPortPlatform)
    QString requestedName_;
    LineSplitter splitter_;
    QList<QByteArray> pending_;
    bool deliveryScheduled_ = false;
};

}  // namespace corvex
