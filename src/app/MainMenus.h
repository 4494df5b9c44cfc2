#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace corvex {

class Session;

// File, Device, View and Help of the main window. Most items press a button of the window and
// are allowed exactly when that button is; the rest call what the window hands in.
class MainMenus : public QObject {
    Q_OBJECT
public:
    // What the items do that is not a button of the window, and what they show.
    struct Hooks {
        std::function<void()> serviceReport;
        std::function<void()> about;
        std::function<void()> toggleMonitor;
        std::function<void(int language)> chooseLanguage;
        // Brings a page to the front by its object name ("EventsTab").
        std::function<void(const QString& page)> showPage;
        std::function<QString()> currentPage;
        std::function<bool()> monitorShown;
        std::function<int()> language;
        // Open/Close stands at Close.
        std::function<bool()> linkOpen;
    };

    MainMenus(QMainWindow& window, Session& session, Hooks hooks);

    // Adds an item to the File menu before its last part (Quit).
    QAction* AddFileItem(const char* objectName);

    // Opened menus show what is allowed now; closed, every item takes its key and the key
    // checks its button itself.
    void Sync(bool forShow);
    // After a change of language: the texts that are not the system's by id.
    void Retranslate();

    // The button a menu item stands for on the current page ("ReadSetupBtn" for F5 on the
    // settings page); empty when the page has none.
    QString ReadButtonOfPage() const;
    QString UploadButtonOfPage() const;

private:
    QMenu* AddMenu(const char* name);
    QAction* Mirror(QMenu* m, const char* name, const QString& button, const QKeySequence& key);

    QMainWindow& window_;
    Session& session_;
    Hooks hooks_;
    QMenu* file_ = nullptr;
    QAction* fileTail_ = nullptr;  // the separator before Quit
    // Menu items and the buttons they press ("" for those with an action of their own).
    QList<QPair<QAction*, QString>> mirrored_;
    QAction* readMI_ = nullptr;
    QAction* uploadMI_ = nullptr;
    QAction* openCloseMI_ = nullptr;
    QAction* exportEventsMI_ = nullptr;
    QList<QAction*> languageMI_;
};

}  // namespace corvex
