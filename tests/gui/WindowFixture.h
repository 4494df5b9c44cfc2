#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QTabWidget>

#include <gtest/gtest.h>
#include <memory>

#include "FakePrompts.h"
#include "app/SettingsFolder.h"
#include "app/TQVServMainF.h"
#include "app/TTransferViewM.h"
#ifdef _WIN32
#include "link/TransportFactory.h"
#else
#include "sim/PtySimHost.h"
#endif
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"

namespace corvex::test {

#ifdef _WIN32
// Windows has no pseudo-terminals: the unit is reached in memory under a COM port name, which the
// window opens through its session's transport factory as it would open the real port.
class MemorySimHost {
public:
    explicit MemorySimHost(sim::SimDevice& device) : device_(device) {}
    bool Start(QString*) { return true; }
    QString SlavePath() const { return QStringLiteral("COM9"); }
    void Serve(Session& session) {
        sim::SimDevice* device = &device_;
        const QString port = SlavePath();
        session.SetTransportFactory([device, port](const QString& name) -> std::unique_ptr<Transport> {
            if (name.compare(port, Qt::CaseInsensitive) != 0) return CreateTransport(name);
            auto line = std::make_unique<sim::SimTransport>(*device, name);
            line->KeepLinkOnRestart();
            return line;
        });
    }

private:
    sim::SimDevice& device_;
};
using TestSimHost = MemorySimHost;
#else
using TestSimHost = sim::PtySimHost;
#endif

// The window with scripted prompts, a clean settings folder and a simulated unit served on a
// pseudo-terminal, reached through the real serial code.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QDir(SettingsFolder::Path()).removeRecursively();
        QString error;
        ASSERT_TRUE(host.Start(&error)) << error.toStdString();
    }
    void TearDown() override {
        window.reset();
        QDir(SettingsFolder::Path()).removeRecursively();
    }

    // With the scripted prompts, or with the real message boxes.
    TQVServMainF& Make(bool realPrompts = false) {
        window = std::make_unique<TQVServMainF>(realPrompts ? nullptr : &prompts);
#ifdef _WIN32
        host.Serve(window->GetSession());
#endif
        return *window;
    }
    // The in-process unit instead of the pseudo-terminal, for the cases that only need the
    // protocol.
    void UseInProcessDevice() {
        window->GetSession().SetTransportFactory([this](const QString& name) -> std::unique_ptr<Transport> {
            return std::make_unique<sim::SimTransport>(device, name);
        });
    }
    bool Connect() { return window->OpenComPort(host.SlavePath()); }

    template <typename T = QWidget>
    T* Find(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    QAbstractButton* Button(const char* name) const { return Find<QAbstractButton>(name); }
    QTabWidget* Tabs() const { return Find<QTabWidget>("Tabset"); }
    int TabIndex(const char* page) const { return Tabs()->indexOf(window->TabPage(QLatin1String(page))); }
    bool TabVisible(const char* page) const { return Tabs()->isTabVisible(TabIndex(page)); }
    bool TabEnabled(const char* page) const { return Tabs()->isTabEnabled(TabIndex(page)); }
    QString CurrentPage() const { return Tabs()->currentWidget()->objectName(); }
    // Enabled as the user sees it: itself and every parent.
    bool Usable(const char* name) const {
        QWidget* w = Find(name);
        return w && w->isEnabledTo(window.get()) && window->isEnabled();
    }
    QStringList MonitorLines() const { return window->GetSession().Monitor().History(); }

    static void WriteIni(const QString& path, const QList<QPair<QString, QVariant>>& values) {
        QDir().mkpath(SettingsFolder::Path());
        QSettings s(path, QSettings::IniFormat);
        for (const auto& [key, value] : values) s.setValue(key, value);
    }
    static void Pump(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    FakePrompts prompts;
    sim::SimDevice device;
    TestSimHost host{device};
    std::unique_ptr<TQVServMainF> window;
};

}  // namespace corvex::test
