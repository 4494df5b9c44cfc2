#include "link/SerialTransport.h"

#include <QLoggingCategory>

#include "link/SerialPortPlatform.h"

Q_LOGGING_CATEGORY(lcSerial, "corvex.serial")

namespace corvex {

// Membership of the serial-port group is the cure only when the port belongs to it; a port of
// another group (root's console line, a modem's own group) is named with its owner and opened
// through a udev rule or sudo instead.
QString SerialTransport::PermissionAdvice(const QString& location, const QString& owner, const QString& group,
                                          uint mode) {
    if (group == QLatin1String("dialout") || group == QLatin1String("uucp"))
        return QStringLiteral("Permission denied on %1: add your user to the '%2' group "
                              "(sudo usermod -aG %2 $USER), then log out and in again.")
            .arg(location, group);
    return QStringLiteral("Permission denied on %1 (owner %2, group %3, mode %4): not a port of the serial-port "
                          "group; give it to your user with a udev rule, or run the command with sudo.")
        .arg(location, owner, group, QString::number(mode, 8).rightJustified(4, QLatin1Char('0')));
}

SerialTransport::SerialTransport(const QString& portName, QObject* parent) : Transport(parent) {
    port_.setPortName(portName);
    requestedName_ = portName;
    port_.setReadBufferSize(300000);
    connect(&port_, &QSerialPort::readyRead, this, &SerialTransport::OnReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialTransport::OnError);
    // Setting the read buffer's size starts a read when none is under way.
    readPoll_.setInterval(SerialPortPlatform::ReadPollMs());
    connect(&readPoll_, &QTimer::timeout, this, [this] {
        if (port_.isOpen()) port_.setReadBufferSize(port_.readBufferSize());
    });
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
        if (error) *error = SerialPortPlatform::OfOpenFailure(requestedName_, port_.error(), port_.errorString());
        return false;
    }
    // Pseudo-terminals have no modem lines; failing to drop DTR/RTS there is harmless.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    port_.clear();
    splitter_.Clear();
    if (SerialPortPlatform::ReadPollMs() > 0) readPoll_.start();
    return true;
}

void SerialTransport::Close() {
    readPoll_.stop();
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

// A port that went away (adapter pulled) raises ResourceError; one that was hung up (the far
// end of a pseudo-terminal closed, a modem line dropped) raises ReadError or reads end of file,
// and would raise it again at once for ever. Either way the link is gone.
void SerialTransport::OnError(QSerialPort::SerialPortError error) {
    if ((error == QSerialPort::ResourceError || error == QSerialPort::ReadError) && port_.isOpen()) {
        qCInfo(lcSerial) << requestedName_ << "stopped working:" << error << port_.errorString();
        port_.close();
        emit linkLost(LossReason(error, SerialPortPlatform::PortExists(requestedName_)));
    }
}

QString SerialTransport::LossReason(QSerialPort::SerialPortError error, bool portStillThere) {
    if (!portStillThere)
        return QStringLiteral("the port went away: the unit or its USB adapter was unplugged");
    if (error == QSerialPort::ResourceError)
        return QStringLiteral("the port stopped working: the adapter was unplugged or lost power");
    return QStringLiteral("the port was closed at the unit's end (the unit hung up or was switched off)");
}

}  // namespace corvex
