/*
 * Gives the script page: a plain-text editor with Load, Save and Upload buttons and a "with name"
 * check box. Loading reads a file, puts its text in the editor, applies it to the configuration
 * and reports the result lines in a message box and through fileReported. When a link is up, it
 * also compares the settings taken before and after the load and emits fileApplied with the
 * difference. Save and Upload hand the editor's lines to the tool's script object. Files are
 * chosen through a process-wide chooser that SetFileChooser can replace; without one, a
 * QFileDialog is used.
 */
#include "app/ScriptPage.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/PageWidgets.h"
#include "app/SettingsFolder.h"
#include "configfile/ConfigFile.h"
#include "maintenance/Maintenance.h"
#include "script/ScriptConsole.h"
#include "session/Prompts.h"
#include "session/Session.h"
#include "tool/ConfigDiff.h"
#include "tool/ServiceTool.h"

namespace corvex {
namespace {

// One chooser shared by every ScriptPage, empty until SetFileChooser sets one.
ScriptPage::FileChooser& Chooser() {
    static ScriptPage::FileChooser chooser;
    return chooser;
}

const QString kFilter = QStringLiteral("Text files (*.txt);;All Files (*.*)");

}  // namespace

using namespace page;

ScriptPage::ScriptPage(ServiceTool& tool, QWidget* parent) : QWidget(parent), tool_(tool) {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    editor_ = Named(new QPlainTextEdit, QStringLiteral("ScriptM"));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    editor_->setFont(mono);
    v->addWidget(editor_, 1);
    auto* buttons = new QHBoxLayout;
    auto* load = Named(new QPushButton(En(113)), QStringLiteral("LoadBtn"));
    auto* save = Named(new QPushButton(En(114)), QStringLiteral("SaveScriptBtn"));
    auto* send = Named(new QPushButton(En(115)), QStringLiteral("ScriptUploadBtn"));
    // Loading a file renames the unit only when asked.
    withName_ = Named(new QCheckBox(En(1002)), QStringLiteral("LoadWithNameCB"));
    buttons->addWidget(load);
    buttons->addWidget(withName_);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(send);
    v->addLayout(buttons);
    connect(load, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
    connect(save, &QPushButton::clicked, this, &ScriptPage::SaveScriptBtnClick);
    connect(send, &QPushButton::clicked, this, &ScriptPage::ScriptUploadBtnClick);
}

void ScriptPage::SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

QString ScriptPage::ChooseFile(QWidget* parent, bool save, const QString& suggestedName) {
    // A set chooser replaces the dialog completely. Its path is remembered like a dialog's, except
    // an empty path, which means cancelled.
    if (Chooser()) {
        const QString path = Chooser()(parent, save);
        if (!path.isEmpty()) SettingsFolder::RememberFileOf(path);
        return path;
    }
    QFileDialog dialog(parent, QString(), SettingsFolder::LastFileFolder(), kFilter);
    // The suggested name is used only when saving; "txt" is added to a name typed without a
    // suffix.
    if (save && !suggestedName.isEmpty()) dialog.selectFile(suggestedName);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt asks before an existing file is overwritten.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    SettingsFolder::RememberFileOf(dialog.selectedFiles().first());
    return dialog.selectedFiles().first();
}

void ScriptPage::ShowPage() {
    // Walks up to each enclosing tab widget, then from this page up to the ancestor that is one of
    // its tabs. Only the innermost tab widget holding the page is switched.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (QWidget* page = this; page; page = page->parentWidget())
                if (const int index = tabs->indexOf(page); index >= 0) {
                    // A hidden tab stays hidden: its page is not shown without it.
                    if (tabs->isTabVisible(index)) tabs->setCurrentWidget(page);
                    return;
                }
        }
}

bool ScriptPage::LoadBtnClick() {
    const QString path = ChooseFile(window(), false);
    if (path.isEmpty()) return false;
    QString text, error, note;
    Prompts& prompts = tool_.GetSession().GetPrompts();
    // A file that cannot be read shows the error and leaves the editor and configuration
    // unchanged.
    if (!ConfigFile::ReadText(path, &text, &error, &note)) {
        prompts.Error(error);
        return false;
    }
    // The snapshot is taken only while connected and before the text is applied, so it holds the
    // settings the load may replace.
    const bool compare = tool_.GetSession().State() == Session::LinkState::Connected;
    const ConfigDiff::Snapshot before = compare ? ConfigDiff::Take(tool_) : ConfigDiff::Snapshot{};
    tool_.GetMaintenance().HideTemplateNotices();
    ShowPage();
    editor_->setPlainText(text);
    ConfigFile::LoadOptions options;
    options.withName = withName_->isChecked();
    options.fileName = QFileInfo(path).fileName();
    ConfigFile::LoadReport report = tool_.Config().ApplyText(text, options);
    // A note from reading the file comes first among the report's notes.
    if (!note.isEmpty()) report.notes.prepend(note);
    QStringList lines = report.Lines();
    // Listeners get the full list; only the message box gets the shortened one.
    emit fileReported(lines, report.Ok());
    // A long list is cut in the box; the count at its end stays.
    constexpr int kShown = 25;
    if (lines.size() > kShown + 1)
        lines = lines.mid(0, kShown) + QStringList{QStringLiteral("... %1 more").arg(lines.size() - kShown - 1),
                                                   lines.last()};
    if (report.Ok())
        prompts.Information(lines.join(QLatin1Char('\n')));
    else
        prompts.Error(lines.join(QLatin1Char('\n')));
    // A failed load or a load without a link emits no comparison.
    if (compare && report.Ok()) emit fileApplied(ConfigDiff::Compare(before, ConfigDiff::Take(tool_)));
    return report.Ok();
}

void ScriptPage::SaveScriptBtnClick() {
    const QString path = ChooseFile(window(), true);
    if (path.isEmpty()) return;
    // Text ending in a newline gives an empty last line to the save.
    tool_.Script().SaveScript(path, editor_->toPlainText().split(QLatin1Char('\n')));
}

void ScriptPage::ScriptUploadBtnClick() {
    tool_.Script().ScriptUploadBtnClick(editor_->toPlainText().split(QLatin1Char('\n')));
}

}  // namespace corvex
