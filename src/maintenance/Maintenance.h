#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QEventLoop;

namespace corvex {

class DeviceSettings;
class PhoneNumbers;
class Session;

// The device-wide actions of the configuration panel: the EN 81-28 template (only what the
// tool shows changes; the user uploads afterwards), factory reset with its wait for the unit's
// announcements, and restart.
class Maintenance : public QObject {
    Q_OBJECT
public:
    static constexpr int kFactoryResetWaitMs = 60000;
    static constexpr quint16 kFactoryReset = 62;
    static constexpr quint16 kRestart = 52;

    Maintenance(Session& session, DeviceSettings& settings, PhoneNumbers& numbers, QObject* parent = nullptr);
    ~Maintenance() override;

    // The EN 81-28 template: inputs, outputs, alarm and report controls, the basic slots 1-5,
    // then both "loaded" notices shown.
    void SetEN8128MIClick();
    bool TemplateLoaded() const { return templateLoaded_; }
    // Every read, upload, file load, script, restart, factory reset and closed link hides them.
    void HideTemplateNotices();

    enum class Outcome {
        Done,        // restart: sent; factory reset: the unit reported the reset
        Declined,    // the user said no; nothing was sent
        Busy,        // another operation runs
        NotSent,     // the request was not acknowledged (or there is no link)
        TimedOut,    // no report from the unit within the wait (text 345)
        LinkClosed,  // the link went while waiting
    };
    // After the unit reported the reset it is read again (settings and numbers), so that the
    // pages show its factory settings; the message says whether that worked.
    Outcome FactorySettingsBtnClick();
    enum class Reread { NotRun, Done, Failed };
    Reread LastReread() const { return reread_; }
    Outcome RestartBtnClick();

    // The wait, for tests and benchmarks that cannot wait a minute.
    void SetFactoryResetWaitMs(int ms) { factorySettT_.setInterval(ms); }

signals:
    void templateNoticesChanged(bool shown);
    // The modal wait window: shown with its text when the wait begins, closed when it ends.
    void factoryResetWaitShown(const QString& text);
    void factoryResetWaitClosed();

private:
    Outcome ResetAndWait();
    bool ReadUnitAgain();
    void FinishFactoryReset(Outcome outcome);
    void FactorySettTTimer();

    Session& session_;
    DeviceSettings& settings_;
    PhoneNumbers& numbers_;
    QTimer factorySettT_;
    QEventLoop* waitLoop_ = nullptr;
    Outcome waitOutcome_ = Outcome::Done;
    bool templateLoaded_ = false;
    Reread reread_ = Reread::NotRun;
};

}  // namespace corvex
