#pragma once

#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace corvex {

class ServiceTool;

// The "Script" page: the editor ScriptM, "Load script from file" (the same operation as "Read
// from file": the file goes into the editor and its lines are applied to the settings), "Save
// script to file" and "Send script to device".
class ScriptPage : public QWidget {
    Q_OBJECT
public:
    explicit ScriptPage(ServiceTool& tool, QWidget* parent = nullptr);

    QPlainTextEdit* Editor() const { return editor_; }

    // The open and save dialogs; tests put a chooser here that answers without a dialog.
    using FileChooser = std::function<QString(QWidget* parent, bool save)>;
    static void SetFileChooser(FileChooser chooser);
    // Starts in the last folder used; a save proposes suggestedName there.
    static QString ChooseFile(QWidget* parent, bool save, const QString& suggestedName = {});

    // Shared by LoadBtn and ReadFromFileBtn. True when a file was loaded and applied.
    bool LoadBtnClick();
    void SaveScriptBtnClick();
    void ScriptUploadBtnClick();

signals:
    // A file was applied; before and after are the tool's state (for the list of changes).
    void fileApplied(const QStringList& changes);

private:
    void ShowPage();

    ServiceTool& tool_;
    QPlainTextEdit* editor_ = nullptr;
};

}  // namespace corvex
