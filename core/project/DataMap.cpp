/*
 * Sets up the workbench around one ConfigHandler: the docks, the signal wiring between them and
 * the project root, and a timer that drives updates of the signal pool. File commands are passed
 * to the handler and framed by status signals, with the folder of the last file remembered on the
 * way. Opening a project takes two steps, load() and then setupAction(), because click and match
 * events are connected once the project is complete. The flag actionsWired separates these phases
 * and decides whether later event changes are wired at once. Closing and script-requested loads
 * are put off while a nested event loop runs.
 */
#include "DataMap.h"

#include "BrowserBox.h"
#include "ComInterface.h"
#include "ConfigData.h"
#include "ConfigHandler.h"
#include "DataItem.h"
#include "DataItemPool.h"
#include "DragHoverReset.h"
#include "GuiItemPool.h"
#include "GuiItemTemplates.h"
#include "HelpBox.h"
#include "MatchEventAction.h"
#include "NestedLoopGuard.h"
#include "PluginManager.h"
#include "PluginTemplates.h"
#include "Plugin_GuiItem_Widget.h"
#include "PropertyBox.h"
#include "Signal_Data.h"
#include "ToolBox.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

namespace {

// Milliseconds between pool updates until a project brings its own valid "update-timer-period";
// see applyTimerPeriod().
constexpr int defaultGuiPeriod = 500;

} // namespace

// The order matters: templates come before the boxes that read them, the boxes before the
// connections that name them, and the handler before the browser receives its model. The parser is
// passed on to the help box and not kept here.
DataMap::DataMap(QMainWindow* mainWindow, QWidget* userWidget, QCommandLineParser* parser)
    : QObject(nullptr)
{
    // Makes the type known to Qt by name, which a queued connection needs to copy such an argument
    // into an event.
    qRegisterMetaType<Signal_Data>("Signal_Data");
    pluginManager = new PluginManager();
    this->mainWindow = mainWindow;

    // Paired with deleteDefaultTemplates(), the last step of the destructor.
    Plugin_GuiItem_Widget::createDefaultTemplates();

    // Items a drag passed over must not go on looking hovered after it.
    new DragHoverReset(this);

    // The palette, the help and the project's panels read one set of GUI
    // item templates, built by the first of them.
    guiItemTemplatesKeeper = std::make_unique<GuiItemTemplates::Keeper>();
    createPropertyBox();
    createToolBox();
    createHelpBox(parser);
    createBrowserBox();
    resetWindows();

    // Created without a parent, so the destructor has to delete it. Both widget pointers are set
    // before any signal is connected and before the model is built.
    configHandler = new ConfigHandler();
    configHandler->mainWindow = mainWindow;
    configHandler->userWidget = userWidget;

    connect(configHandler, &ConfigHandler::startEditProperty, propertyBox, &PropertyBox::onSetItem,
            Qt::UniqueConnection);
    connect(configHandler, &ConfigHandler::stopEditProperty, propertyBox, &PropertyBox::onUnsetItem,
            Qt::UniqueConnection);
    connect(configHandler, &ConfigHandler::disableEditProperty, propertyBox, &PropertyBox::onDisable,
            Qt::UniqueConnection);
    connect(configHandler, &ConfigHandler::enableEditProperty, propertyBox, &PropertyBox::onEnable,
            Qt::UniqueConnection);
    // Direct, unlike loadProject below: resetting and showing a window leave the project's items
    // in place, so the sender is still there when the slot returns.
    connect(configHandler, &ConfigHandler::resetGui, this, &DataMap::reset);
    connect(configHandler, &ConfigHandler::showCommUi, this, &DataMap::onShowCommUi);
    // Queued: a script that opens another project finishes before the
    // current one is replaced.
    connect(configHandler, &ConfigHandler::loadProject, this, &DataMap::onLoadProject, Qt::QueuedConnection);
    connect(configHandler, &ConfigHandler::loadStyleSheet, this, &DataMap::loadStyleSheet);
    connect(propertyBox, &PropertyBox::sigSelectSignal, browserBox, &BrowserBox::onSelectSignal,
            Qt::UniqueConnection);
    connect(propertyBox, &PropertyBox::itemShown, browserBox, &BrowserBox::onItemShown, Qt::UniqueConnection);
    connect(helpBox, &HelpBox::executeScript, configHandler, &ConfigHandler::onExecuteScript, Qt::DirectConnection);
    // Once wired, an item or signal whose events change is wired again.
    connect(configHandler, &ConfigHandler::clickActionsChanged, this, [this](Plugin_GuiItem_Widget* item) {
        // While a project is being loaded the flag is false and the report is dropped;
        // setupAction() picks the item up from guiItemsWithActions afterwards.
        if (actionsWired)
            wireClickEvents(item);
    });
    connect(configHandler, &ConfigHandler::matchActionsChanged, this, [this](DataItem* signal) {
        if (actionsWired)
            wireMatchEvents(signal);
    });

    // The model belongs to the handler's tree and is made once, so the browser keeps this same
    // pointer from one project to the next until the destructor takes it away.
    configHandler->createModel();
    browserBox->setModel(configHandler->model);

    guiTimer = new QTimer(this);
    connect(guiTimer, &QTimer::timeout, this, &DataMap::onGuiTimer);
    guiTimer->start(defaultGuiPeriod);
}

DataMap::~DataMap()
{
    // The timer's slot reads configHandler, so it is stopped before that object goes.
    guiTimer->stop();
    // The handler owns the model; detaching it first keeps the browser from holding a dangling
    // pointer during and after the delete.
    browserBox->setModel(nullptr);
    delete configHandler;
    configHandler = nullptr;
    // The libraries stay mapped after unloading, so the templates released
    // below still reach the plug-ins that made them.
    delete pluginManager;
    pluginManager = nullptr;
    PluginManager::unloadAll();
    // The help box is not deleted here, so the templates it holds are released explicitly, before
    // the shared set and the default templates go.
    helpBox->deleteTemplates();
    guiItemTemplatesKeeper.reset();
    Plugin_GuiItem_Widget::deleteDefaultTemplates();
}

// --- Project files --------------------------------------------------------------

QString DataMap::path()
{
    return configHandler->filePath;
}

// The path stands for the open project: empty means none, and a new project counts as loaded even
// if its first write failed.
bool DataMap::isFileLoaded()
{
    return !configHandler->filePath.isEmpty();
}

bool DataMap::save()
{
    // Copied first, so that the starting and the finishing signal name the same file whatever
    // save() does to the handler.
    const QString file = configHandler->filePath;
    emit sigFileOperation(file, true);
    const bool saved = configHandler->save();
    emit sigStateChanged(saved ? QStringLiteral("Configuration saved.") : QStringLiteral("Configuration not saved."));
    emit sigFileOperation(file, false);
    return saved;
}

bool DataMap::saveAs(QString path)
{
    emit sigFileOperation(path, true);
    const bool saved = configHandler->saveAs(path);
    // Reads the handler's path, not the argument: after a failed save the project is still at its
    // old place. With /a/p open and a failed save to /b/p, the next file dialog starts in /a.
    if (!configHandler->filePath.isEmpty())
        followFolderOf(configHandler->filePath);
    emit sigStateChanged(saved ? QStringLiteral("File saved as %1").arg(path)
                               : QStringLiteral("File not saved as %1").arg(path));
    emit sigFileOperation(path, false);
    return saved;
}

// True needs both steps to succeed, though the project is open after a failed write too. Event
// wiring is off on return and starts again with setupAction().
bool DataMap::newFile(const QString& path)
{
    emit sigFileOperation(path, true);
    actionsWired = false;
    // Both always run: a new project that cannot be written is still there.
    const bool created = configHandler->newFile(mainWindow, path);
    const bool saved = configHandler->save();
    if (!configHandler->filePath.isEmpty())
        followFolderOf(configHandler->filePath);
    const bool result = created && saved;
    emit sigStateChanged(result ? QStringLiteral("New configuration file created.")
                                : QStringLiteral("New configuration file not created."));
    emit sigFileOperation(path, false);
    return result;
}

// Replaces the open project and reports the outcome in one of three messages. The caller has to
// run setupAction() afterwards, as onLoadProject() does.
bool DataMap::load(const QString& path)
{
    emit sigFileOperation(path, true);
    // Stays false on every way out, including the one for a kept project, so event changes are not
    // wired until setupAction() runs.
    actionsWired = false;
    // Has to be undone before the first return below, or the browser would stay paused after a
    // refused file.
    browserBox->setRowsPaused(true);
    const bool loaded = configHandler->load(mainWindow, path);
    browserBox->setRowsPaused(false);
    // A file refused while it was read leaves the open project as it was.
    if (configHandler->lastLoadKeptProject) {
        // Follows the refused file although the open project may lie elsewhere: the user was last
        // browsing there.
        followFolderOf(path);
        emit sigStateChanged(QStringLiteral("Configuration not loaded."));
        emit sigFileOperation(path, false);
        return false;
    }
    // A refused file leaves no project open, but the next file dialog still
    // starts where it was.
    followFolderOf(configHandler->filePath.isEmpty() ? path : configHandler->filePath);
    // Without a project there is no period to read, and the timer goes on with the one it has.
    if (!configHandler->filePath.isEmpty())
        applyTimerPeriod();
    browserBox->resetView();
    // A refused section fails the load but leaves the rest of the project
    // open; a refused file leaves none.
    if (loaded && !configHandler->loadHadErrors)
        emit sigStateChanged(QStringLiteral("Configuration loaded."));
    else if (!configHandler->filePath.isEmpty())
        emit sigStateChanged(QStringLiteral("Configuration loaded with errors."));
    else
        emit sigStateChanged(QStringLiteral("Configuration not loaded."));
    emit sigFileOperation(path, false);
    // Can be true although the message said "with errors", namely when the load succeeded but
    // loadHadErrors is set. It is false with the same message when a section was refused.
    return loaded;
}

// May return with the project still open: when putOff() answers true, the closing has been
// postponed and the lambda calls this method again later.
void DataMap::close()
{
    // Inside a menu's or dialog's loop the project goes once that loop is
    // over: its caller may still hold an item of it.
    if (NestedLoopGuard::putOff(this, [this] { close(); }))
        return;
    // Cleared before the teardown, so that event changes reported while items go are not wired
    // again.
    actionsWired = false;
    browserBox->setRowsPaused(true);
    configHandler->close();
    browserBox->setRowsPaused(false);
    emit sigStateChanged(QStringLiteral("Configuration closed."));
}

// Connects the events of the whole project and switches to wiring later changes as they are
// reported. Calling it again is harmless: click events are disconnected first and match events use
// unique connections.
void DataMap::setupAction()
{
    actionsWired = true;
    // Walks a copy, so a change to the handler's list during wiring cannot upset the loop. The
    // entries turn null when their item is deleted, hence the test.
    for (const QPointer<Plugin_GuiItem_Widget>& item : QList<QPointer<Plugin_GuiItem_Widget>>(
             configHandler->guiItemsWithActions)) {
        if (item)
            wireClickEvents(item);
    }
    for (const QPointer<DataItem>& signal : QList<QPointer<DataItem>>(configHandler->signalsWithActions)) {
        if (signal)
            wireMatchEvents(signal);
    }
}

// Each event text has the form "clickEvent:reset.gui": exactly one colon, a fixed first part and a
// known action. A bad entry is logged and skipped while the others are still wired. An item whose
// event list has become empty just loses its connections to this object.
void DataMap::wireClickEvents(Plugin_GuiItem_Widget* item)
{
    // Wired afresh each time: an action taken out of the on-click text stops.
    disconnect(item, &Plugin_GuiItem_Widget::clicked, this, nullptr);
    // Used in the log messages alone, to tell which item an entry belongs to.
    const QString paths = item->getNameIn() + QLatin1Char(',') + item->getNameOut();
    for (const QString& text : item->getClickEvents()) {
        const QStringList parts = text.split(QLatin1Char(':'));
        // "clickEvent" gives one part and "clickEvent:a:b" three; both are refused. Splitting
        // yields at least one part even for an empty text, so first() below is valid.
        if (parts.size() != 2) {
            qCritical().noquote() << QStringLiteral("Can't connect gui element event: ") + paths + QLatin1Char(':')
                                         + item->title() + QStringLiteral("-> ") + parts.first()
                                         + QStringLiteral(". Invalid syntax");
            continue;
        }
        if (parts.at(0) != QLatin1String("clickEvent")) {
            qCritical().noquote() << QStringLiteral("Can't connect gui element event: ") + paths + QLatin1Char(':')
                                         + item->title() + QStringLiteral("-> ") + parts.at(0)
                                         + QStringLiteral(". Unknown event");
            continue;
        }
        const QString& action = parts.at(1);
        if (action == QLatin1String("show.connection.ui")) {
            // Unique, so an entry listed twice opens the window once per click.
            connect(item, &Plugin_GuiItem_Widget::clicked, this, &DataMap::onShowCommUi, Qt::UniqueConnection);
        } else if (action == QLatin1String("reset.gui")) {
            connect(item, &Plugin_GuiItem_Widget::clicked, this, &DataMap::reset, Qt::UniqueConnection);
        } else {
            qCritical().noquote() << QStringLiteral("Can't connect gui element click event: ") + paths
                                         + QLatin1Char(':') + item->title() + QStringLiteral("-> ") + action
                                         + QStringLiteral(". Unknown action");
            continue;
        }
        qInfo().noquote() << QStringLiteral("[1]Connecting gui element click event: ") + paths
                                 + QStringLiteral("-> ") + action;
    }
}

// Connects this object to the signals that stand for the kinds of action the item uses. Unlike
// click wiring it disconnects nothing first; wiring again adds just the kinds not yet connected.
// Two matched values that both run a script share one matchEventScript connection, and the
// script's path arrives as its argument.
void DataMap::wireMatchEvents(DataItem* signal)
{
    // One connection per signal and action code, however many values or
    // wirings ask for it: a matched value runs its script once.
    const QString scope = signal->getTreeItemScopePath();
    signal->matchEvents.forEachAction([&](quint64, const MatchEventAction& action) {
        switch (action.kind) {
        case MatchEventAction::Kind_showConnectionUi:
            connect(signal, &DataItem::matchEventShowConnectionUi, this, &DataMap::onShowCommUi,
                    Qt::UniqueConnection);
            break;
        case MatchEventAction::Kind_resetGui:
            connect(signal, &DataItem::matchEventResetGui, this, &DataMap::reset, Qt::UniqueConnection);
            break;
        case MatchEventAction::Kind_script:
            connect(signal, &DataItem::matchEventScript, this, &DataMap::onRunScript, Qt::UniqueConnection);
            break;
        case MatchEventAction::Kind_guiById:
            connect(signal, &DataItem::matchEventGuiById, this, &DataMap::onGuiById, Qt::UniqueConnection);
            break;
        default:
            // The return below leaves the lambda for this action alone, skipping its success
            // message; the remaining actions are still visited.
            qCritical().noquote() << QStringLiteral("Can't connect data item match event: ") + scope
                                         + QStringLiteral("-> ") + action.text + QStringLiteral(". Unknown action");
            return;
        }
        qInfo().noquote() << QStringLiteral("[1]Connecting data item match event: ") + scope + QStringLiteral("-> ")
                                 + action.text;
    });
}

// Makes the path absolute, as runScriptFile() expects. With the project in /p/a, "init" becomes
// /p/a/init, while an absolute path is passed on unchanged.
void DataMap::onRunScript(QString path)
{
    if (QDir::isRelativePath(path)) {
        // Without a project folder a relative name has nowhere to be found;
        // the root of the file system is not that place.
        if (configHandler->projectDir.isEmpty()) {
            qCritical().noquote() << QStringLiteral("Can't opent file for read: '%1'").arg(path);
            return;
        }
        path = configHandler->projectDir + QLatin1Char('/') + path;
    }
    configHandler->runScriptFile(path);
}

void DataMap::onGuiById(QString idPattern, QString property, QString value)
{
    configHandler->guiById(idPattern, property, value);
}

// Arrives through a queued connection, so the script that asked has returned to the event loop.
// That loop may itself be a nested one, which is why the request can be put off once more.
void DataMap::onLoadProject(QString path)
{
    // A script that ran inside a menu's or dialog's loop waits for that loop
    // to end: its caller may still hold an item of the current project.
    // Every request made meanwhile is carried out, in the order made, so the
    // last one asked for is the project that stays.
    if (NestedLoopGuard::putOff(this, [this, path] { onLoadProject(path); }))
        return;
    load(path);
    // Runs whatever load() returned: a project opened with errors needs its events too, and a kept
    // project had its wiring flag cleared by load().
    setupAction();
}

// Remembers the folder as an absolute path, so /w/a/p gives /w/a. An empty name leaves the
// remembered folder alone.
void DataMap::followFolderOf(const QString& file)
{
    if (!file.isEmpty())
        lastPath = QFileInfo(file).absoluteDir().path();
}

void DataMap::applyTimerPeriod()
{
    if (!configHandler->configData)
        return;
    // Text that is not a number becomes 0 through toInt() and is caught by the check below, so the
    // warning then shows 0 and not the text.
    const int period = configHandler->configData->getKavrioProperty(QStringLiteral("update-timer-period")).toInt();
    // 0 would run the timer whenever the loop is idle, and a negative period
    // stops it: the timer keeps the period it has.
    if (period <= 0) {
        qWarning().noquote() << QStringLiteral("Update timer period '%1' ignored, keeping %2 ms")
                                    .arg(period)
                                    .arg(guiTimer->interval());
        return;
    }
    // Takes effect on the running timer; no restart is needed.
    guiTimer->setInterval(period);
}

void DataMap::createPropertyBox()
{
    propertyBox = new PropertyBox(QStringLiteral("Property box"), mainWindow);
    prepareDock(propertyBox);
}

void DataMap::createToolBox()
{
    toolBox = new ToolBox(mainWindow);
    prepareDock(toolBox);
}

void DataMap::createHelpBox(QCommandLineParser* parser)
{
    helpBox = new HelpBox(parser, mainWindow);
    prepareDock(helpBox);
}

void DataMap::createBrowserBox()
{
    browserBox = new BrowserBox(mainWindow);
    prepareDock(browserBox);
}

// Keeps the dock and its menu entry out of sight until setEditMode() is first called and makes the
// entries visible.
void DataMap::prepareDock(QDockWidget* dock)
{
    dock->hide();
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dock->toggleViewAction()->setVisible(false);
}

// Puts the docks in their default places: tools and browser left, properties right, help floating.
// A dock the user has torn off must stop floating first, or it would stay a separate window.
void DataMap::resetWindows()
{
    toolBox->setFloating(false);
    mainWindow->addDockWidget(Qt::LeftDockWidgetArea, toolBox);
    propertyBox->setFloating(false);
    mainWindow->addDockWidget(Qt::RightDockWidgetArea, propertyBox);
    browserBox->setFloating(false);
    mainWindow->addDockWidget(Qt::LeftDockWidgetArea, browserBox);
    helpBox->setFloating(true);
    // Placed relative to the main window: with that at (100, 50), the help opens at (140, 150).
    helpBox->setGeometry(QRect(mainWindow->pos() + QPoint(40, 100), QSize(1000, 800)));
}

// Uses the docks' own toggle actions, so the visibility and enabling set in setEditMode() show in
// the menus directly. The first menu is not used.
void DataMap::setMenu(QMenu*, QMenu* help, QMenu* view)
{
    view->addAction(browserBox->toggleViewAction());
    view->addAction(toolBox->toggleViewAction());
    view->addAction(propertyBox->toggleViewAction());
    help->addAction(helpBox->toggleViewAction());
}

bool DataMap::isEditMode()
{
    return configHandler->isEditMode();
}

// Switches the project and the three editing docks together, remembering which docks were open.
// One that the user closed while editing is still closed when edit mode returns.
void DataMap::setEditMode(bool on)
{
    // Undoes the hiding done by prepareDock(), in both modes. The help box is missing from the
    // list below, so its entry stays usable outside edit mode.
    for (QDockWidget* dock : {static_cast<QDockWidget*>(helpBox), static_cast<QDockWidget*>(toolBox),
                              static_cast<QDockWidget*>(propertyBox), static_cast<QDockWidget*>(browserBox)})
        dock->toggleViewAction()->setVisible(true);
    const QList<QPair<QDockWidget*, bool*>> editDocks{
        {toolBox, &toolBoxVisible}, {propertyBox, &propertyBoxVisible}, {browserBox, &browserBoxVisible}};
    if (!on) {
        // Must come before the docks are hidden, or each would be remembered as closed.
        captureState();
        configHandler->setEditMode(false);
        for (const auto& entry : editDocks) {
            entry.first->toggleViewAction()->setEnabled(false);
            entry.first->hide();
        }
    } else {
        configHandler->setEditMode(true);
        for (const auto& entry : editDocks) {
            entry.first->toggleViewAction()->setEnabled(true);
            entry.first->setVisible(*entry.second);
        }
    }
    emit sigStateChanged();
}

void DataMap::captureState()
{
    toolBoxVisible = toolBox->isVisible();
    propertyBoxVisible = propertyBox->isVisible();
    browserBoxVisible = browserBox->isVisible();
}

// The layout is null while the project has no panel.
void DataMap::refreshStyle()
{
    if (configHandler->layout)
        configHandler->layout->refreshStyle();
}

// Each tick has the pool update its owners; without a pool the timer simply idles.
void DataMap::onGuiTimer()
{
    if (configHandler->dataItemPool)
        configHandler->dataItemPool->updateOwners();
}

// Both the interface section and its window may be absent, in which case the request does nothing.
void DataMap::onShowCommUi()
{
    if (configHandler->comInterface && configHandler->comInterface->getComUi())
        configHandler->comInterface->getComUi()->show();
}

// Shared by the handler's resetGui signal, click events and match events. It acts on the signal
// pool and does not touch the panel items itself.
void DataMap::reset()
{
    if (configHandler->dataItemPool)
        configHandler->dataItemPool->reset();
}

void DataMap::getGuiItemTemplates(QList<AbstractTreeItem*>& templates)
{
    GuiItemTemplates::getGuiItemTemplates(templates);
}

void DataMap::getProtocolTemplates(QList<AbstractTreeItem*>& templates)
{
    PluginTemplates::getProtocolTemplates(templates);
}

void DataMap::getComTemplates(QList<AbstractTreeItem*>& templates)
{
    PluginTemplates::getComTemplates(templates);
}
