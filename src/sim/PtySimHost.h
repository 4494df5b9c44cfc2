#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace corvex::sim {

class SimDevice;

// Serves a simulated device on the master side of a pseudo-terminal, so the tool reaches it
// through its real serial code by the slave path.
class PtySimHost : public QObject {
    Q_OBJECT
public:
    explicit PtySimHost(SimDevice& device, QObject* parent = nullptr);
    ~PtySimHost() override;

    bool Start(QString* error);
    QString SlavePath() const { return slavePath_; }
    // Also reachable under a fixed name (a symbolic link to the slave).
    bool CreateLink(const QString& linkPath, QString* error);

private:
    void OnReadable();
    void WriteAll(const QByteArray& bytes);
    void Flush();

    SimDevice& device_;
    int master_ = -1;
    int slaveKeeper_ = -1;  // keeps the slave side alive between the tool's opens
    QString slavePath_;
    QString linkPath_;
    QSocketNotifier* notifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QByteArray outgoing_;
};

}  // namespace corvex::sim
