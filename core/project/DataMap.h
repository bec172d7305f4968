#ifndef DATAMAP_H
#define DATAMAP_H

#include "GuiItemTemplates.h"
#include "qvkavrio_export.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class AbstractTreeItem;
class BrowserBox;
class DataItem;
class Plugin_GuiItem_Widget;
class ConfigHandler;
class QDockWidget;
class HelpBox;
class PluginManager;
class PropertyBox;
class QCommandLineParser;
class QMainWindow;
class QMenu;
class QTimer;
class ToolBox;

// The workbench's central object: the main window drives the core library
// through it. It owns the project root and the plug-in manager, creates and
// places the four docks of the workbench (tool box, property box, browser
// box, help box), shows the edit docks in edit mode, runs the GUI refresh
// timer and finds the plug-ins' templates.
class QVKAVRIO_EXPORT DataMap : public QObject
{
    Q_OBJECT

public:
    DataMap(QMainWindow* mainWindow, QWidget* userWidget, QCommandLineParser* parser);
    ~DataMap() override;

    // --- Project files ------------------------------------------------------
    // The open project's file; empty without one.
    QString path();
    bool isFileLoaded();
    bool save();
    bool saveAs(QString path);
    bool newFile(const QString& path);
    bool load(const QString& path);
    // Asked inside a menu's or dialog's loop, the project closes once the
    // outermost such loop has ended.
    void close();
    // Wires the click events of GUI items and the match events of signals to
    // their actions. From then on, until another project is opened, an item
    // or signal whose events change is wired again.
    void setupAction();

    bool isEditMode();
    // Shows the edit docks as the user left them on entering edit mode, and
    // remembers and hides them on leaving it.
    void setEditMode(bool on);
    // Puts the four docks at their default places.
    void resetWindows();
    // Adds the docks' toggle actions to the main window's menus.
    void setMenu(QMenu* options, QMenu* help, QMenu* view);
    // Records the current visibility of the three edit docks.
    void captureState();
    void refreshStyle();

    ConfigHandler* getConfigHandler() const { return configHandler; }
    QTimer* getGuiTimer() const { return guiTimer; }

    // Plug-in template discovery, one operation per plug-in family; see
    // GuiItemTemplates and PluginTemplates, which do the work. The caller
    // owns the templates and hands each back to the plug-in that made it.
    static void getGuiItemTemplates(QList<AbstractTreeItem*>& templates);
    static void getProtocolTemplates(QList<AbstractTreeItem*>& templates);
    static void getComTemplates(QList<AbstractTreeItem*>& templates);

    QString lastPath;

signals:
    void loadStyleSheet(QString path);
    void sigStateChanged(QString text = QString());
    // Brackets every read or write of a project file (new, load, save, save
    // as) with the file's path: `running` true before it starts, false once
    // its state text is out. What is logged in between belongs to that file.
    void sigFileOperation(QString path, bool running);

public slots:
    // Pushes the newest signal values to the GUI items that show them.
    void onGuiTimer();
    // Opens another project for use (a script asked for it); asked inside a
    // menu's or dialog's loop, once the outermost such loop has ended.
    void onLoadProject(QString path);
    void onShowCommUi();
    void reset();
    // Runs a script file; relative paths lie in the project folder.
    void onRunScript(QString path);
    // Sets a property on every panel item whose id matches the pattern.
    void onGuiById(QString idPattern, QString property, QString value);

private:
    void createToolBox();
    void createPropertyBox();
    void createBrowserBox();
    void createHelpBox(QCommandLineParser* parser);
    // Hides a new edit dock and its menu entry, and keeps it to the sides.
    void prepareDock(QDockWidget* dock);
    // The folder of the project file, as the start of the next file dialog.
    void followFolderOf(const QString& file);
    // The loaded project's GUI timer period, when it is one the timer can
    // run with.
    void applyTimerPeriod();
    // Connects an item's clicked() to the actions of its click events, and
    // nothing else of it to this object's slots.
    void wireClickEvents(Plugin_GuiItem_Widget* item);
    // Connects a signal's match events, once per action code.
    void wireMatchEvents(DataItem* signal);

    QTimer* guiTimer = nullptr;
    QMainWindow* mainWindow = nullptr;
    ToolBox* toolBox = nullptr;
    PropertyBox* propertyBox = nullptr;
    BrowserBox* browserBox = nullptr;
    HelpBox* helpBox = nullptr;
    PluginManager* pluginManager = nullptr;
    // Keeps the shared GUI item templates between their readers.
    std::unique_ptr<GuiItemTemplates::Keeper> guiItemTemplatesKeeper;
    // Visibility of the edit docks while edit mode is off; false until the
    // main window captures them, so that an edit mode restored from the
    // settings before that shows none.
    bool toolBoxVisible = false;
    bool propertyBoxVisible = false;
    bool browserBoxVisible = false;
    ConfigHandler* configHandler = nullptr;
    // setupAction has run for the open project.
    bool actionsWired = false;
};

#endif // DATAMAP_H
