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
}

bool SerialTransport::IsOpen() const { return port_.isOpen(); }

bool SerialTransport::Write(const QByteArray& bytes) {
    if (!port_.isOpen()) return false;
    return port_.write(bytes) == bytes.size();
}

void SerialTransport::OnReadyRead() {
    const QList<QByteArray> lines = splitter_.Feed(port_.readAll());
    for (const QByteArray& line : lines) {
        if (!port_.isOpen()) break;
        emit lineReceived(line);
    }
}

void SerialTransport::OnError(QSerialPort::SerialPortError error) {
    if (error == QSerialPort::ResourceError && port_.isOpen()) {
        const QString reason = port_.errorString();
        port_.close();
        emit linkLost(reason);
    }
}

}  // namespace corvex
