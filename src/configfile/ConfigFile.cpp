#include "configfile/ConfigFile.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include "configfile/LineFeeder.h"
#include "i18n/Codec1251.h"
#include "numbers/NumbersMT.h"
#include "numbers/PhoneNumbers.h"
#include "session/Prompts.h"
#include "session/Session.h"
#include "settings/DeviceSettings.h"

namespace corvex {

ConfigFile::ConfigFile(Session& session, DeviceSettings& settings, PhoneNumbers& numbers, QObject* parent)
    : QObject(parent), session_(session), settings_(settings), numbers_(numbers) {}

bool ConfigFile::BuildText(QByteArray* text) {
    // Both checks before the first line: a refused file is never half written.
    if (!numbers_.ValidateAll() || !settings_.PowerSupplyCheck()) return false;

    const DeviceIdentity& id = session_.Identity();
    const Versions v = id.GetVersions();
    const Gating& gating = id.CurrentGating();
    QBuffer out(text);
    out.open(QIODevice::WriteOnly);
    const auto group = [this, &out](GroupId g) { settings_.BuildWriteLine(g, &out); };

    group(GroupId::DeviceName);
    const NumbersMT& table = numbers_.Model();
    for (int row = 0; row < table.Count(); ++row) {
        const QByteArray line = numbers_.BuildWriteLine(table.At(row).id, true);
        if (!line.isEmpty()) out.write(line + "\r\n");
    }
    group(GroupId::CallDuration);
    group(GroupId::CallAttempts);
    group(GroupId::AutomaticReport);
    if (gating.dialingMode) group(GroupId::DialingMode);
    if (gating.powerSupply) group(GroupId::PowerSupply);
    if (gating.acknowledgeSmsButtons) group(GroupId::AcknowledgeSms);
    group(GroupId::Input1);
    group(GroupId::Input2);
    if (v.HasInputs34()) {
        group(GroupId::Input3);
        group(GroupId::Input4);
    }
    group(GroupId::Output1);
    group(GroupId::Output2);
    if (v.InputDependencySupport()) {
        group(GroupId::MobileNetwork);
        group(GroupId::Sound);
        group(GroupId::VoiceFileAttachment);  // the dependency's firmware has the voice file too
    }
    if (!v.FwAtLeast(4)) {
        if (gating.inputNames) {
            group(GroupId::Input1Name);
            group(GroupId::Input2Name);
        }
        if (gating.restoreSms) {
            group(GroupId::Input1Restore);
            group(GroupId::Input2Restore);
        }
    }
    return true;
}

ConfigFile::SaveResult ConfigFile::SaveAllToFile(const QString& path, QString* error) {
    QByteArray text;
    if (!BuildText(&text)) return SaveResult::Invalid;
    QSaveFile file(path);
    QString why;
    if (!file.open(QIODevice::WriteOnly))
        why = file.errorString();
    else if (file.write(text) != text.size() || !file.commit())
        why = file.errorString();
    if (why.isEmpty()) return SaveResult::Saved;
    const QString message = QStringLiteral("The file %1 could not be written: %2").arg(path, why);
    if (error) *error = message;
    session_.GetPrompts().Error(message);
    return SaveResult::WriteFailed;
}

bool ConfigFile::ReadText(const QString& path, QString* text, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error) *error = QStringLiteral("The file %1 could not be read: %2").arg(path, file.errorString());
        return false;
    }
    if (const auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decode(*bom);
        *text = decode(bytes);
    } else {
        *text = cp1251::Decode(bytes);
    }
    return true;
}

int ConfigFile::ApplyText(const QString& text) {
    QList<QByteArray> lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) lines.append(cp1251::Encode(line));
    emit applyingChanged(true);
    auto end = qScopeGuard([this] {
        if (numbers_.Model().Count() > 0) numbers_.Model().SetCurrentRow(0);
        emit applyingChanged(false);
    });
    return LineFeeder::Feed(session_.GetDispatcher(), lines, LineFeeder::Mode::File).applied;
}

bool ConfigFile::LoadFile(const QString& path, QString* text, QString* error) {
    QString loaded;
    if (!ReadText(path, &loaded, error)) return false;
    emit templateNoticesHideRequested();
    if (text) *text = loaded;
    ApplyText(loaded);
    return true;
}

}  // namespace corvex
