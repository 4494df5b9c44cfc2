#include "link/SerialTransport.h"

namespace corvex {

SerialTransport::SerialTransport(const QString& portName, QObject* parent) : Transport(parent) {
    port_.setPortName(portName);
    port_.setReadBufferSize(300000);
    connect(&port_, &QSerialPort::readyRead, this, &SerialTransport::OnReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialTransport::OnError);
}

SerialTransport::~SerialTransport() { Close(); }

bool SerialTransport::Open(QString* error) {
    if (port_.isOpen()) return true;
    port_.setBaudRate(kBaudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    if (!port_.open(QIODevice::ReadWrite)) {
        if (error) *error = port_.errorString();
        return false;
    }
    // Pseudo-terminals have no modem lines; failing to drop DTR/RTS there is harmless.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    port_.clear();
    splitter_.Clear();
    return true;
}

void SerialTransport::Close() {
    if (port_.isOpen()) port_.close();
    splitter_.Clear();
    pending_.clear();
}

bool SerialTransport::IsOpen() const { return port_.isOpen(); }

bool SerialTransport::Write(const QByteArray& bytes) {
    if (!port_.isOpen()) return false;
    return port_.write(bytes) == bytes.size();
}

void SerialTransport::OnReadyRead() {
    // Lines are handed on from a queued call, not from inside readyRead: a handler may open a
    // modal box (the device's error text), and the port does not signal again while its
    // readyRead slot runs, so acknowledgements would wait until the box is closed.
    pending_ += splitter_.Feed(port_.readAll());
    if (pending_.isEmpty() || deliveryScheduled_) return;
    deliveryScheduled_ = true;
    QMetaObject::invokeMethod(this, &SerialTransport::DeliverPending, Qt::QueuedConnection);
}

// One line per call, the next one queued before this one is handed on, so that a line
// behind a modal box is not held up by it.
void SerialTransport::DeliverPending() {
    deliveryScheduled_ = false;
    if (pending_.isEmpty() || !port_.isOpen()) return;
    const QByteArray line = pending_.takeFirst();
    if (!pending_.isEmpty()) {
        deliveryScheduled_ = true;
        QMetaObject::invokeMethod(this, &SerialTransport::DeliverPending, Qt::QueuedConnection);
    }
    emit lineReceived(line);
}

void SerialTransport::OnError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::ResourceError && port_.isOpen()) {
        const QString reason = port_.errorString();
        port_.close();
        emit linkLost(reason);
    }
}

}  // namespace corvex
