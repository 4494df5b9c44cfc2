// The window as a technician sees it: every page in every language at the default size shows
// only texts of that language, each control has the room its text needs and none covers
// another; the menus and their keys press the buttons they stand for.

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>

#include "WindowFixture.h"
#include "app/StatusIndicator.h"
#include "i18n/TextData.h"
#include "i18n/Texts.h"
#include "monitor/MonitorLog.h"
#include "numbers/NumbersMT.h"
#include "numbers/PhoneNumbers.h"
#include "tool/ServiceTool.h"

using namespace corvex;
using namespace corvex::test;

namespace {

// Names, units and marks that read the same in every language.
const char* const kNames[] = {"USB", "COM:", "SIM", "COP", "APN", "IoT Cloud", "EN81-28", "BG", "ENG", "LT",
                              "Български (BG)", "English (ENG)", "Lietuvių (LT)", "Corvex Service Tool"};

QString Plain(QString text) {
    // A menu item's key stands after a tab; "&" marks the access key.
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return text.trimmed();
}

// What a language may show: its texts (with their placeholders filled by anything) and names.
class Allowed {
public:
    explicit Allowed(int language) {
        for (std::size_t i = 0; i < kTextEntryCount; ++i) {
            const QString t = Plain(Texts::Text(kTextEntries[i].id, language));
            exact_.insert(t);
            for (const QString& line : t.split(QLatin1Char('\n'))) exact_.insert(line.trimmed());
            if (t.contains(QLatin1Char('%'))) {
                QString pattern = QRegularExpression::escape(t);
                // escape() has put a backslash before "%" and ".".
                pattern.replace(QRegularExpression(QStringLiteral("\\\\%[0-9\\\\.]*[sdf]")), QStringLiteral(".*"));
                patterns_.append(QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"),
                                                    QRegularExpression::DotMatchesEverythingOption));
            }
        }
        for (const char* n : kNames) exact_.insert(QString::fromUtf8(n));
    }
    bool Accepts(const QString& shown) const {
        const QString t = Plain(shown);
        if (t.isEmpty() || exact_.contains(t)) return true;
        if (t.startsWith(QLatin1String("Corvex Service Tool"))) return true;  // the title, the version
        // Numbers and units ("12.50 V", "100 %", "T12"): no word of three letters or more.
        if (!t.contains(QRegularExpression(QStringLiteral("\\p{L}{3,}")))) return true;
        for (const QRegularExpression& p : patterns_)
            if (p.match(t).hasMatch()) return true;
        return false;
    }

private:
    QSet<QString> exact_;
    QList<QRegularExpression> patterns_;
};

QString Where(const QObject* o) {
    QStringList path;
    for (; o; o = o->parent())
        if (!o->objectName().isEmpty()) path.prepend(o->objectName());
    return path.join(QLatin1Char('/'));
}

// Every text the window shows on the current page: captions, tab and menu texts, grid headers
// and the first rows of grids.
QList<QPair<QString, QString>> ShownTexts(QMainWindow& w) {
    QList<QPair<QString, QString>> out;
    const auto add = [&out](const QObject* o, const QString& text) {
        if (!text.trimmed().isEmpty()) out.append({Where(o), text});
    };
    for (QWidget* c : w.findChildren<QWidget*>()) {
        if (!c->isVisible()) continue;
        if (auto* l = qobject_cast<QLabel*>(c)) {
            if (l->textInteractionFlags() & Qt::TextSelectableByMouse) continue;  // values shown
            add(l, l->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            add(b, b->text());
        } else if (auto* g = qobject_cast<QGroupBox*>(c)) {
            add(g, g->title());
        } else if (auto* bar = qobject_cast<QTabBar*>(c)) {
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i)) add(bar, bar->tabText(i));
        } else if (auto* grid = qobject_cast<QTableView*>(c)) {
            const QAbstractItemModel* m = grid->model();
            for (int col = 0; col < m->columnCount(); ++col) {
                if (grid->isColumnHidden(col)) continue;
                add(grid, m->headerData(col, Qt::Horizontal).toString());
                for (int row = 0; row < qMin(7, m->rowCount()); ++row)
                    add(grid, m->data(m->index(row, col)).toString());
            }
        } else if (auto* box = qobject_cast<QComboBox*>(c)) {
            if (!box->isEditable()) add(box, box->currentText());
        }
    }
    const std::function<void(QMenu*)> menu = [&](QMenu* m) {
        add(m, m->title());
        for (QAction* a : m->actions()) {
            if (a->menu()) menu(a->menu());
            else if (!a->isSeparator()) add(a, a->text());
        }
    };
    for (QAction* a : w.menuBar()->actions())
        if (a->menu()) menu(a->menu());
    return out;
}

// A control that covers the window: its place in window coordinates, clipped to what shows.
QRect Shown(QWidget* w, QWidget* window) {
    const QRect visible = w->visibleRegion().boundingRect();
    if (visible.isEmpty()) return {};
    return visible.translated(w->mapTo(window, QPoint(0, 0)));
}

bool Leaf(QWidget* w) {
    return qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QSlider*>(w) ||
           qobject_cast<StatusIndicator*>(w) || qobject_cast<QProgressBar*>(w);
}

// What is wrong with the room of the current page: texts cut, controls on top of each other.
QStringList FitFaults(QMainWindow& w) {
    QStringList faults;
    QWidget* central = w.centralWidget();
    if (central->minimumSizeHint().width() > central->width())
        faults << QStringLiteral("the panel needs %1 px and has %2").arg(central->minimumSizeHint().width()).arg(central->width());
    QList<QWidget*> leaves;
    for (QWidget* c : central->findChildren<QWidget*>()) {
        if (!c->isVisible() || !Leaf(c) || qobject_cast<QTabBar*>(c->parentWidget())) continue;
        bool inner = false;
        for (QWidget* p = c->parentWidget(); p && p != central; p = p->parentWidget()) inner |= Leaf(p);
        if (inner) continue;
        leaves.append(c);
        const QString name = Where(c);
        if (auto* l = qobject_cast<QLabel*>(c)) {
            if (l->text().isEmpty() || l->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue;
            if (l->wordWrap()) {
                if (l->height() < l->heightForWidth(l->width()))
                    faults << name + QStringLiteral(": wrapped text needs %1 px high, has %2")
                                         .arg(l->heightForWidth(l->width()))
                                         .arg(l->height());
            } else if (l->width() < l->minimumSizeHint().width()) {
                faults << name + QStringLiteral(": needs %1 px, has %2").arg(l->minimumSizeHint().width()).arg(l->width());
            }
        } else if (auto* b = qobject_cast<QPushButton*>(c)) {
            const int need = b->fontMetrics().horizontalAdvance(Plain(b->text())) + 8;
            if (!b->text().isEmpty() && b->width() < need)
                faults << name + QStringLiteral(": needs %1 px, has %2").arg(need).arg(b->width());
        } else if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            if (!b->text().isEmpty() && b->width() < b->sizeHint().width())
                faults << name + QStringLiteral(": needs %1 px, has %2").arg(b->sizeHint().width()).arg(b->width());
        }
    }
    for (int i = 0; i < leaves.size(); ++i) {
        const QRect a = Shown(leaves[i], &w);
        if (a.isEmpty()) continue;
        for (int j = i + 1; j < leaves.size(); ++j) {
            const QRect overlap = a.intersected(Shown(leaves[j], &w));
            if (overlap.width() > 1 && overlap.height() > 1)
                faults << Where(leaves[i]) + QStringLiteral(" overlaps ") + Where(leaves[j]);
        }
    }
    for (QTabBar* bar : central->findChildren<QTabBar*>())
        if (bar->isVisible() && bar->sizeHint().width() > bar->width())
            faults << QStringLiteral("the tabs need %1 px, have %2").arg(bar->sizeHint().width()).arg(bar->width());
    return faults;
}

// What of the current page hides behind a scroll bar: a scroll area whose content is larger
// than its view, or a central panel that needs more height than the window gives it (its
// lower part is then cut off).
QStringList ScrollFaults(QMainWindow& w) {
    QStringList faults;
    QWidget* central = w.centralWidget();
    if (central->minimumSizeHint().height() > central->height())
        faults << QStringLiteral("the panel needs %1 px high and has %2")
                      .arg(central->minimumSizeHint().height())
                      .arg(central->height());
    for (QScrollArea* area : central->findChildren<QScrollArea*>()) {
        if (!area->isVisible()) continue;
        const int down = area->verticalScrollBar()->maximum();
        const int across = area->horizontalScrollBar()->maximum();
        if (down > 0 || across > 0)
            faults << Where(area) + QStringLiteral(": %1 px below and %2 px beside its view").arg(down).arg(across);
    }
    return faults;
}

class WindowLayout : public WindowFixture {
protected:
    TQVServMainF& Connected() {
        TQVServMainF& w = Make();
        UseInProcessDevice();
        w.show();
        EXPECT_TRUE(w.OpenComPort(QStringLiteral("SIM")));
        w.resize(TQVServMainF::kMinWidth, TQVServMainF::kMinHeight);
        Pump(50);
        return w;
    }
    // The pages a technician can open now.
    QStringList Pages() const {
        QStringList pages;
        for (int i = 0; i < Tabs()->count(); ++i)
            if (Tabs()->isTabVisible(i) && Tabs()->isTabEnabled(i)) pages << Tabs()->widget(i)->objectName();
        return pages;
    }
    void Show(const QString& page) {
        Tabs()->setCurrentWidget(window->TabPage(page));
        // Wrapped captions take a second layout pass for their height.
        Pump(150);
    }
    // Every page and, on a page of sections, every section it can show: `check` runs with
    // each in view, given the page's name and the section's.
    void ForEachView(const std::function<void(const QString&)>& check) {
        for (const QString& page : Pages()) {
            Show(page);
            QList<QTabWidget*> sections;
            for (QTabWidget* t : window->TabPage(page)->findChildren<QTabWidget*>())
                if (t->isVisible()) sections << t;
            if (sections.isEmpty()) {
                check(page);
                continue;
            }
            for (QTabWidget* t : sections)
                for (int i = 0; i < t->count(); ++i) {
                    if (!t->isTabVisible(i) || !t->isTabEnabled(i)) continue;
                    t->setCurrentIndex(i);
                    Pump(150);
                    check(page + QLatin1Char('/') + t->widget(i)->objectName());
                }
        }
    }
};

TEST_F(WindowLayout, EveryPageShowsOnlyTextsOfTheChosenLanguage) {
    TQVServMainF& w = Connected();
    w.FormKeyPress();  // the monitor and the script page too
    for (int lang : {0, 1, 2}) {
        SCOPED_TRACE(lang);
        Find<QComboBox>("LanguageCBox")->setCurrentIndex(lang);
        const Allowed allowed(lang);
        ForEachView([&](const QString& view) {
            SCOPED_TRACE(view.toStdString());
            for (const auto& [where, text] : ShownTexts(w))
                EXPECT_TRUE(allowed.Accepts(text)) << where.toStdString() << ": \"" << text.toStdString() << "\"";
        });
        // The main dialogs: the question before unsaved edits are lost, and About.
        NumbersMT& rows = w.GetTool().Numbers().Model();
        ASSERT_GT(rows.Count(), 0);
        rows.setData(rows.index(0, NumbersMT::NUMBER), QStringLiteral("+35988812345%1").arg(lang), Qt::EditRole);
        prompts.choices = {2};  // Cancel
        EXPECT_EQ(w.AskAboutUnsavedEdits(), TQVServMainF::UnsavedEdits::Cancel);
        ASSERT_FALSE(prompts.questions.isEmpty());
        EXPECT_TRUE(allowed.Accepts(prompts.questions.last())) << prompts.questions.last().toStdString();
        w.findChild<QAction*>("AboutMI")->trigger();
        ASSERT_FALSE(prompts.infos.isEmpty());
        EXPECT_TRUE(allowed.Accepts(prompts.infos.last())) << prompts.infos.last().toStdString();
        EXPECT_TRUE(prompts.infos.last().contains(QStringLiteral("1.0.0.0"))) << prompts.infos.last().toStdString();
    }
}

TEST_F(WindowLayout, EveryPageFitsTheDefaultSizeInEveryLanguage) {
    TQVServMainF& w = Connected();
    EXPECT_EQ(w.size(), QSize(TQVServMainF::kMinWidth, TQVServMainF::kMinHeight));
    for (int lang : {0, 1, 2}) {
        SCOPED_TRACE(lang);
        Find<QComboBox>("LanguageCBox")->setCurrentIndex(lang);
        ForEachView([&](const QString& view) {
            SCOPED_TRACE(view.toStdString());
            for (const QString& fault : FitFaults(w)) ADD_FAILURE() << fault.toStdString();
        });
    }
}

// From the default size to a laptop's screen, no page keeps a control out of view behind a
// scroll bar of its own, in any language.
// A unit before generation 4 has buttons of its own for the input names and restore flags, the
// widest rows of the In/Out page.
TEST_F(WindowLayout, EveryPageShowsItsControlsWithoutScrollingFromTheDefaultSizeToALaptop) {
    const struct {
        double fw, hw;
        QSize size;
    } cases[] = {{4.21, 4.30, QSize(TQVServMainF::kMinWidth, TQVServMainF::kMinHeight)},
                 {4.21, 4.30, QSize(1024, 768)},
                 {4.21, 4.30, QSize(1366, 768)},
                 {3.50, 2.20, QSize(TQVServMainF::kMinWidth, TQVServMainF::kMinHeight)}};
    for (const auto& c : cases) {
        const QSize size = c.size;
        SCOPED_TRACE(QStringLiteral("FW %1 HW %2 at %3x%4").arg(c.fw).arg(c.hw).arg(size.width()).arg(size.height()).toStdString());
        window.reset();
        device.Options().firmware = c.fw;
        device.Options().hardware = c.hw;
        TQVServMainF& w = Connected();
        ASSERT_DOUBLE_EQ(w.GetSession().Identity().FirmwareVersion(), c.fw);
        w.resize(size);
        Pump(50);
        ASSERT_EQ(w.size(), size);  // nothing forces the window larger than the screen
        for (int lang : {0, 1, 2}) {
            SCOPED_TRACE(lang);
            Find<QComboBox>("LanguageCBox")->setCurrentIndex(lang);
            ForEachView([&](const QString& view) {
                SCOPED_TRACE(view.toStdString());
                for (const QString& fault : ScrollFaults(w)) ADD_FAILURE() << fault.toStdString();
            });
        }
    }
}

TEST_F(WindowLayout, PhoneTableHasItsOwnPageAndItsColumnsFitALaptopScreen) {
    TQVServMainF& w = Connected();
    Show(QStringLiteral("NumbersTab"));
    auto* grid = Find<QTableView>("NumbersGrid");
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_GE(grid->height(), 200);  // far more than the five basic slots
    w.resize(1366, 768);
    Pump(50);
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
}

TEST_F(WindowLayout, MenuItemsAndKeysPressTheirButtonsOnlyWhenTheyAreAllowed) {
    TQVServMainF& w = Make();
    UseInProcessDevice();
    w.show();
    // Items exist with their standard keys.
    EXPECT_EQ(w.findChild<QAction*>("ReadFromFileMI")->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(w.findChild<QAction*>("SaveToFileMI")->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(w.findChild<QAction*>("QuitMI")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(w.findChild<QAction*>("ReadMI")->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(w.findChild<QAction*>("UploadMI")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_U));

    // Without a link the device items do nothing; the menu shows them disabled.
    auto* device = w.findChild<QMenu*>("DeviceMenu");
    emit device->aboutToShow();
    EXPECT_FALSE(w.findChild<QAction*>("ReadMI")->isEnabled());
    EXPECT_FALSE(w.findChild<QAction*>("RestartMI")->isEnabled());
    EXPECT_TRUE(w.findChild<QAction*>("OpenCloseMI")->isEnabled());
    emit device->aboutToHide();

    // Open from the menu: the same as the button.
    Find<QRadioButton>("COMPortRB")->click();
    Find<QComboBox>("ComCBox")->setEditText(QStringLiteral("SIM"));
    w.findChild<QAction*>("OpenCloseMI")->trigger();
    Pump(50);
    ASSERT_EQ(w.GetSession().State(), Session::LinkState::Connected);
    emit device->aboutToShow();
    EXPECT_EQ(w.findChild<QAction*>("OpenCloseMI")->text(), Texts::Text(102, Texts::English));
    emit device->aboutToHide();

    // F5 reads what the current page shows: the settings page reads the settings.
    Show(QStringLiteral("SetupTab"));
    EXPECT_EQ(w.ReadButtonOfPage(), QStringLiteral("ReadSetupBtn"));
    EXPECT_EQ(w.UploadButtonOfPage(), QStringLiteral("UploadSetupBtn"));
    Show(QStringLiteral("NumbersTab"));
    EXPECT_EQ(w.ReadButtonOfPage(), QStringLiteral("ReadAllNumsBtnClick"));
    Show(QStringLiteral("FirmwareUpdaterTab"));
    EXPECT_TRUE(w.ReadButtonOfPage().isEmpty());
    EXPECT_TRUE(w.UploadButtonOfPage().isEmpty());

    // The language items choose the language like the box.
    w.findChild<QAction*>("LanguageLtMI")->trigger();
    EXPECT_EQ(Find<QComboBox>("LanguageCBox")->currentIndex(), 2);
    EXPECT_EQ(w.findChild<QMenu*>("FileMenu")->title(), Texts::Text(1400, Texts::Lithuanian));
    EXPECT_EQ(w.findChild<QAction*>("RestartMI")->text(), Texts::Text(108, Texts::Lithuanian));

    // Ctrl+D is shown beside the monitor item, which toggles the monitor; the key's name is Qt's
    // in the window's language ("Vald+D" in Lithuanian, as Lithuanian Windows names it).
    auto* monitorItem = w.findChild<QAction*>("MonitorMI");
    const QString key = QKeySequence(Qt::CTRL | Qt::Key_D).toString(QKeySequence::NativeText);
    EXPECT_TRUE(key.endsWith(QStringLiteral("+D"))) << key.toStdString();
    EXPECT_TRUE(monitorItem->text().endsWith(QLatin1Char('\t') + key)) << monitorItem->text().toStdString();
    monitorItem->trigger();
    EXPECT_FALSE(w.Monitor()->isHidden());
}

TEST(MonitorView, ControlBytesShowAsMarks) {
    const struct {
        const char* raw;
        const char* shown;
    } cases[] = {{"SET\x1e" "1\x1f" "2", "SET<1E>1<1F>2"},
                 {"a\rb", "a<0D>b"},
                 {"tab\there", "tab\there"},
                 {"two\nlines", "two\nlines"},
                 {"\x7f", "<7F>"},
                 {"plain", "plain"}};
    for (const auto& c : cases)
        EXPECT_EQ(TTransferViewM::Readable(QString::fromLatin1(c.raw)), QString::fromLatin1(c.shown)) << c.raw;
    EXPECT_EQ(TTransferViewM::Readable(QStringLiteral("Име")), QStringLiteral("Име"));
}

TEST_F(WindowLayout, MonitorOpensAtTheStartOfItsLinesAndWrapsLongOnes) {
    TQVServMainF& w = Make();
    w.show();
    const QString longLine = QStringLiteral("SETTINGS") + QString(400, QLatin1Char('x')) + QChar(0x1E) + QStringLiteral("END");
    w.GetSession().Monitor().Log(longLine, MonitorLog::kReceived, false);
    w.FormKeyPress();
    w.Monitor()->Flush();
    Pump(30);
    QPlainTextEdit* view = w.Monitor()->View();
    EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);  // wrapped, nothing hides to the right
    const QString shown = view->document()->lastBlock().text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("<1E>END"))) << shown.toStdString();
    // The whole line is what its tooltip shows.
    const QRect first = view->cursorRect(QTextCursor(view->document()->lastBlock()));
    EXPECT_EQ(w.Monitor()->LineAt(first.center()), shown);
}

}  // namespace
