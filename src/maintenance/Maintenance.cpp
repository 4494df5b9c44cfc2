/*
 * Runs the device-wide actions against one session, its settings pages and its number table. The
 * template writes only into the tool's fields and the basic rows of the number model, then raises
 * the template notices. A link loss, factory reset or restart lowers them again. Factory reset
 * sends its request, then spins a nested event loop that ends when the unit announces the reset,
 * the single-shot timer runs out or the link drops. FinishFactoryReset records which of these
 * happened and quits the loop, and a non-null waitLoop_ marks a running wait.
 */
#include "maintenance/Maintenance.h"

#include <QEventLoop>
#include <QScopeGuard>

#include "numbers/NumbersMT.h"
#include "numbers/PhoneNumbers.h"
#include "session/Prompts.h"
#include "session/Session.h"
#include "settings/DeviceSettings.h"
#include "settings/InOutGroups.h"
#include "settings/SettingField.h"
#include "settings/SetupGroups.h"

namespace corvex {

Maintenance::Maintenance(Session& session, DeviceSettings& settings, PhoneNumbers& numbers, QObject* parent)
    : QObject(parent), session_(session), settings_(settings), numbers_(numbers) {
    // Single shot, so a timeout ends the wait once, with TimedOut.
    factorySettT_.setSingleShot(true);
    factorySettT_.setInterval(kFactoryResetWaitMs);
    connect(&factorySettT_, &QTimer::timeout, this, &Maintenance::FactorySettTTimer);
    connect(&session_.Channel(), &CommandChannel::factoryResetFinished, this, [this] {
        // The unit's announcement during our own wait ends it as Done.
        if (waitLoop_) {
            FinishFactoryReset(Outcome::Done);
            return;
        }
        // Announced without a reset of ours running (pressed on the unit itself): a message of
        // the unit, so a burst of them never nests boxes.
        factorySettT_.stop();
        session_.ShowDeviceMessage(Session::MessageKind::Information, session_.Tx(343));
    });
    connect(&session_, &Session::linkStateChanged, this, [this](Session::LinkState state) {
        // Other link states leave the notices, the timer and any running wait untouched.
        if (state != Session::LinkState::Disconnected && state != Session::LinkState::UsbLost) return;
        HideTemplateNotices();
        factorySettT_.stop();
        // Nobody could close the wait window otherwise.
        if (waitLoop_) FinishFactoryReset(Outcome::LinkClosed);
    });
}

Maintenance::~Maintenance() {
    // Lets a running ResetAndWait return from its nested loop.
    if (waitLoop_) waitLoop_->quit();
}

void Maintenance::HideTemplateNotices() {
    if (!templateLoaded_) return;
    templateLoaded_ = false;
    emit templateNoticesChanged(false);
}

void Maintenance::SetEN8128MIClick() {
    InOutGroups& io = settings_.InOut();
    SetupGroups& setup = settings_.Setup();
    const auto tx = [this](int id) { return session_.Tx(id); };
    const auto index = [](SettingField* f, int i) {
        // A list that is too short for the item keeps its choice.
        if (f->CodeAt(i) >= 0) f->SetValue(f->CodeAt(i));
    };

    io.In1TxtEdit->SetText(tx(921));
    io.In1FilterSE->SetValue(1);
    index(io.In1FromIn2CBox, 0);
    io.In1RestoreCB->SetValue(0);
    io.In2FilterSE->SetValue(3);
    io.In2TxtEdit->SetText(tx(922));
    index(io.In2FromIn1CBox, 1);
    io.In2RestoreCB->SetValue(0);
    io.Out1TxtEdit->SetText(tx(923));
    io.Out1NumModeCBox->SetValue(1);  // "Trigger", by its mode value
    io.Out1TimeSE->SetValue(10);
    io.Out1RestoreCB->SetValue(0);
    index(io.Out1FromInCBox, 9);
    io.Out2TxtEdit->SetText(tx(924));
    io.Out2NumModeCBox->SetValue(3);  // "Indicator"
    io.Out2TimeSE->SetValue(10);
    io.Out2RestoreCB->SetValue(0);
    index(io.Out2FromInCBox, 0);
    index(io.BypassInputCBox, 2);
    index(io.SoundAlarmCBox, 1);
    io.BypassAfterSE->SetValue(30);
    io.AlarmSignalTimeoutSE->SetValue(10);
    // The report type is only set where the unit's gating offers it.
    if (session_.Identity().CurrentGating().reportType) index(setup.ReportTypeGB, 2);
    // A disabled automatic report field keeps its value.
    if (setup.AutomaticReportSE->Enabled()) setup.AutomaticReportSE->SetValue(72);

    NumbersMT& table = numbers_.Model();
    const int current = table.CurrentRow();
    // Example: a basic row with actionIn1 1 and an empty number only gets actionIn1 0 and the
    // changed mark. With a number it also gets actionIn2 1 and incomingCall 1, and is marked
    // changed even when all three already held those values. Update ignores rows that end up equal
    // to what the table holds.
    for (int slot = 1; slot <= NumbersMT::kBasicSlots; ++slot) {
        const int row = table.RowOfSlot(slot);
        if (row < 0) continue;
        NumbersMT::Row r = table.At(row);
        const bool hasNumber = !r.number.trimmed().isEmpty();
        bool changed = false;
        if (r.actionIn1 != 0) {
            r.actionIn1 = 0;
            changed = true;
        }
        if (hasNumber && r.actionIn2 != 1) {
            r.actionIn2 = 1;  // start conversation
            changed = true;
        }
        if (hasNumber) {
            r.incomingCall = 1;  // start a conversation; marked also when it already was
            changed = true;
        }
        if (changed) r.recIsChanged = 1;
        table.Update(row, r);
    }
    // Puts back the row that was current before the loop, when it is still in range.
    if (current >= 0 && current < table.Count()) table.SetCurrentRow(current);

    templateLoaded_ = true;
    emit templateNoticesChanged(true);
}

Maintenance::Outcome Maintenance::FactorySettingsBtnClick() {
    // Reset first, so a declined, busy or failed reset leaves LastReread at NotRun.
    reread_ = Reread::NotRun;
    const Outcome outcome = ResetAndWait();
    if (outcome != Outcome::Done) return outcome;
    // The pages still show what the unit held before; they show its factory settings only
    // after it was read again.
    const bool read = ReadUnitAgain();
    reread_ = read ? Reread::Done : Reread::Failed;
    if (read)
        session_.GetPrompts().Information(session_.Tx(343) + QStringLiteral("\n") + session_.Tx(1000));
    else
        session_.GetPrompts().Error(session_.Tx(343) + QStringLiteral("\n") + session_.Tx(1001));
    return outcome;
}

bool Maintenance::ReadUnitAgain() {
    if (session_.State() != Session::LinkState::Connected) return false;
    // Firmware 4 and later read settings and numbers under one busy guard; the number list is not
    // read when the settings dump fails.
    if (session_.Identity().FwAtLeast(4)) {
        if (session_.OperationInProgress()) return false;
        Session::BusyGuard busy(session_);
        return settings_.ReadSettingsDump() && numbers_.ReadList();
    }
    // Older firmware reads through the setup page's own read action.
    return settings_.ReadSetupBtnClick();
}

Maintenance::Outcome Maintenance::ResetAndWait() {
    // A set waitLoop_ means this is a second call made from inside a running wait's nested loop.
    if (session_.OperationInProgress() || waitLoop_) return Outcome::Busy;
    Session::BusyGuard busy(session_);
    // Stops the timer on every return below, including the early ones.
    auto end = qScopeGuard([this] { factorySettT_.stop(); });
    if (!session_.GetPrompts().Confirm(session_.Tx(322))) return Outcome::Declined;
    HideTemplateNotices();
    CommandChannel& ch = session_.Channel();
    if (!ch.SendRequest(ch.BuildRequest(kFactoryReset), 0)) return Outcome::NotSent;

    factorySettT_.start();
    ch.SetFactoryResetFlag(false);
    QEventLoop loop;
    waitLoop_ = &loop;
    // Preset for the case that the loop quits without FinishFactoryReset choosing an outcome.
    waitOutcome_ = Outcome::TimedOut;
    emit factoryResetWaitShown(session_.Tx(344));
    loop.exec();
    // Cleared right after exec, so later announcements are handled as ones started on the unit.
    waitLoop_ = nullptr;
    const Outcome outcome = waitOutcome_;
    if (outcome == Outcome::TimedOut) session_.GetPrompts().Error(session_.Tx(345));
    return outcome;
}

void Maintenance::FinishFactoryReset(Outcome outcome) {
    session_.Channel().SetFactoryResetFlag(false);
    factorySettT_.stop();
    // A timeout or announcement with no wait running only clears the flag and the timer.
    if (!waitLoop_) return;
    // Stored before quit, so ResetAndWait reads it once exec returns.
    waitOutcome_ = outcome;
    emit factoryResetWaitClosed();
    waitLoop_->quit();
}

void Maintenance::FactorySettTTimer() {
    FinishFactoryReset(Outcome::TimedOut);
}

Maintenance::Outcome Maintenance::RestartBtnClick() {
    if (session_.OperationInProgress()) return Outcome::Busy;
    Session::BusyGuard busy(session_);
    if (!session_.GetPrompts().Confirm(session_.Tx(302))) return Outcome::Declined;
    CommandChannel& ch = session_.Channel();
    // Written once; the unit restarts instead of answering.
    const bool sent = ch.SendRequest(ch.BuildRequest(kRestart), 0, {}, true);
    // The notices are hidden whether or not the request was acknowledged.
    HideTemplateNotices();
    return sent ? Outcome::Done : Outcome::NotSent;
}

}  // namespace corvex
