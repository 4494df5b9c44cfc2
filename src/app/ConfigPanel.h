#pragma once

#include <QObject>
#include <QPointer>

class QMainWindow;
class QWidget;

namespace corvex {

class ScriptPage;
class ServiceTool;
class TTWaitF;

// The configuration panel ConfGBox (restart, factory settings, read from file, save all to
// file), the EN 81-28 template buttons with their "loaded" notices on both settings pages, the
// factory-reset wait window and the list of changes after a file was read.
class ConfigPanel : public QObject {
    Q_OBJECT
public:
    // The panel's buttons and the pages are found by their names in the window.
    ConfigPanel(QMainWindow& window, ServiceTool& tool, ScriptPage& script);

    // True when the file was written.
    bool SaveToFileBtnClick();
    void RestartBtnClick();
    void FactorySettingsBtnClick();

private:
    QWidget* TemplateBar(const char* button, const char* label);
    void ShowWait(const QString& text);
    void CloseWait();
    void ShowChanges(const QStringList& changes);

    QMainWindow& window_;
    ServiceTool& tool_;
    QPointer<TTWaitF> wait_;
};

}  // namespace corvex
