#include "MainWindow.h"

#include "AboutDialog.h"
#include "DataMap.h"
#include "LogBox.h"
#include "MessageHandler.h"
#include "NestedLoopGuard.h"
#include "Platform.h"
#include "QvLog.h"
#include "TestInterface.h"
#include "Version.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPluginLoader>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
// The recent-files list never holds more entries than this after an update.
constexpr int maxRecentFiles = 10;

// Project files as the file dialogs show and name them.
const QString projectFileFilter = QStringLiteral("*.Kavrio");
const QString projectFileSuffix = QStringLiteral("Kavrio");
const QString newFileCaption = QStringLiteral("Select new configuation file");

// How long a refused edit's reason stays in the status bar: long enough to
// read a sentence after the gesture; the log box keeps it.
constexpr int editRefusalShownMs = 10000;

// The built-in styles, in the order of their actions.
const QStringList builtInStyles = {QStringLiteral("default"), QStringLiteral("blue"), QStringLiteral("lumeno")};

// Asks one of the window's modal questions. Its dialog runs an event loop in
// which queued scripts and incoming data go on; a project they ask for waits
// until the question is answered and its caller has returned.
template <typename Ask>
auto inNestedLoop(Ask ask)
{
    NestedLoopGuard loop;
    return ask();
}

// Asks for a file name in a dialog of the window's own. The dialog's loop may
// delete the window and the dialog, its child, with it: the dialog is held
// by a QPointer and the answer is empty then.
QString askFileName(QWidget* parent, QFileDialog::AcceptMode mode, const QString& caption, const QString& folder,
                    const QString& filter, const QString& defaultSuffix = QString())
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent, caption, folder, filter);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setDefaultSuffix(defaultSuffix);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return QString();
    const QString answer = accepted ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return answer;
}

QString builtInStyleFile(const QString& name)
{
    return QStringLiteral(":/stylesheet-%1.qss").arg(name);
}

// Only a resource or a regular file counts as a style sheet that opens: a
// device, a FIFO or a socket could block the read or never end it.
bool openStyleFile(QFile& file)
{
    if (!file.fileName().startsWith(QLatin1String(":/")) && !QFileInfo(file.fileName()).isFile())
        return false;
    return file.open(QIODevice::ReadOnly);
}

// A style sheet's text: the UTF-8 bytes up to the first NUL byte.
QString readStyleText(QFile& file)
{
    QByteArray bytes = file.readAll();
    file.close();
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromUtf8(bytes);
}
} // namespace

// The widgets of the window's form, by the object names style sheets and
// saved window states know them by.
class MainWindowForm
{
public:
    QWidget* centralWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* logo = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* userWidget = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QMenuBar* menuBar = nullptr;
    QStatusBar* statusBar = nullptr;
};

MainWindow::MainWindow(QCommandLineParser* parser, QWidget* parent)
    : QMainWindow(parent)
    , ui(new MainWindowForm)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Brevanta"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("brevanta.org"));
    QCoreApplication::setApplicationName(QStringLiteral("Kavrio"));

    g_mainWindow = this;
    Q_INIT_RESOURCE(app);
    setWindowIcon(QIcon(QStringLiteral(":/images/kavrio.png")));
    buildForm();

    logDock = new LogBox(this);
    logDock->hide();
    logDock->setAllowedAreas(Qt::AllDockWidgetAreas);
    addDockWidget(Qt::BottomDockWidgetArea, logDock);

    g_messageTextEdit = logDock->textEdit;
    qInstallMessageHandler(messageHandler);

    statusBar()->addWidget(&versionLabel, 0);
    versionLabel.setText(QStringLiteral("Kavrio Version %1").arg(Version::program().toString()));
    statusBar()->addWidget(&sizeLabel, 0);

    logSink = new OrderedLogSink(logDock->textEdit);
    logSink->muted = false;
    qvLog = logSink;

    dataMap = new DataMap(this, ui->userWidget, parser);

    const QPixmap logo(QStringLiteral(":/images/logo.png"));
    if (!logo.isNull())
        ui->logo->setPixmap(logo.scaled(150, 500, Qt::KeepAspectRatio, Qt::FastTransformation));
    ui->logo->hide();

    connect(dataMap, &DataMap::loadStyleSheet, this, &MainWindow::onLoadStyleSheet);
    connect(dataMap, &DataMap::sigStateChanged, this, &MainWindow::onStateChanged);
    connect(dataMap, &DataMap::sigFileOperation, this, &MainWindow::onFileOperation);

    createActions();
    createMenus();
    updateActions();
    applyStyleSheet(loadStyleFromCommandLine(parser));
    loadFileFromCommandLine(parser);
    // The settings put the docks back as they were left; a log dock that the
    // command line's project showed stays shown. They also bring the history
    // and the folder of the runs before, read over what the command line's
    // project set: it joins them afterwards, as a file opened from the menu
    // does.
    const bool logShown = !logDock->isHidden();
    const QString openedFile = dataMap->path();
    const QString openedFolder = dataMap->lastPath;
    readSettings();
    if (logShown)
        logDock->show();
    if (!openedFile.isEmpty()) {
        updateRecentFiles(openedFile);
        dataMap->lastPath = openedFolder;
    }
    dataMap->captureState();
    aboutDialog = new AboutDialog(this);
}

MainWindow::~MainWindow()
{
    // A window destroyed without being closed still ends the project first,
    // while its messages can reach the log.
    delete dataMap;
    dataMap = nullptr;
    // Messages from now on take Qt's own path; nothing may reach the log
    // view or this window once they are gone.
    qInstallMessageHandler(nullptr);
    detachMessageRouting();
    if (qvLog == logSink)
        qvLog = nullptr;
    delete logSink;
    logSink = nullptr;
    if (testPluginLoader) {
        // Deleted at once: the window usually goes after the event loop has
        // ended, when a deferred delete would never run.
        testPluginLoader->unload();
        delete testPluginLoader;
        testPluginLoader = nullptr;
    }
    delete ui;
}

void MainWindow::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    resize(1105, 670);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);
    setWindowTitle(QCoreApplication::translate("MainWindow", "Kavrio"));

    ui->centralWidget = new QWidget(this);
    ui->centralWidget->setObjectName(QStringLiteral("centralWidget"));
    ui->verticalLayout = new QVBoxLayout(ui->centralWidget);
    ui->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui->verticalLayout->setSpacing(6);
    ui->verticalLayout->setContentsMargins(1, 1, 1, 1);
    ui->logo = new QLabel(ui->centralWidget);
    ui->logo->setObjectName(QStringLiteral("logo"));
    ui->verticalLayout->addWidget(ui->logo);
    ui->scrollArea = new QScrollArea(ui->centralWidget);
    ui->scrollArea->setObjectName(QStringLiteral("scrollArea"));
    ui->scrollArea->setWidgetResizable(true);
    ui->userWidget = new QWidget();
    ui->userWidget->setObjectName(QStringLiteral("userWidget"));
    ui->userWidget->setGeometry(QRect(0, 0, 1101, 606));
    ui->verticalLayout_2 = new QVBoxLayout(ui->userWidget);
    ui->verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    ui->verticalLayout_2->setSpacing(6);
    ui->verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    ui->scrollArea->setWidget(ui->userWidget);
    ui->verticalLayout->addWidget(ui->scrollArea);
    setCentralWidget(ui->centralWidget);

    ui->menuBar = new QMenuBar(this);
    ui->menuBar->setObjectName(QStringLiteral("menuBar"));
    ui->menuBar->setGeometry(QRect(0, 0, 1105, 21));
    setMenuBar(ui->menuBar);
    ui->statusBar = new QStatusBar(this);
    ui->statusBar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(ui->statusBar);

    QMetaObject::connectSlotsByName(this);
}

void MainWindow::createActions()
{
    newAction = new QAction(QIcon(QStringLiteral(":/images/open-in-new.png")), tr("&New Configuration..."), this);
    newAction->setShortcuts(QKeySequence::New);
    newAction->setStatusTip(tr("Create a new configuration"));
    connect(newAction, &QAction::triggered, this, &MainWindow::newConfiguration);

    loadAction = new QAction(QIcon(QStringLiteral(":/images/open.png")), tr("&Load Configuration..."), this);
    loadAction->setShortcuts(QKeySequence::Open);
    loadAction->setStatusTip(tr("Load an existing configuration"));
    connect(loadAction, &QAction::triggered, this, &MainWindow::openConfiguration);

    saveAction = new QAction(QIcon(QStringLiteral(":/images/save.png")), tr("&Save Configuration..."), this);
    saveAction->setShortcuts(QKeySequence::Save);
    saveAction->setStatusTip(tr("Save current configuration"));
    connect(saveAction, &QAction::triggered, this, &MainWindow::saveConfiguration);

    saveAsAction = new QAction(QIcon(QStringLiteral(":/images/save.png")), tr("&Save Configuration As..."), this);
    saveAsAction->setStatusTip(tr("Save current configuration to new file"));
    connect(saveAsAction, &QAction::triggered, this, &MainWindow::saveAsConfiguration);

    closeAction = new QAction(QIcon(QStringLiteral(":/images/close.png")), tr("&Close Configuration"), this);
    closeAction->setShortcuts(QKeySequence::Close);
    closeAction->setStatusTip(tr("Close current configuration"));
    connect(closeAction, &QAction::triggered, this, &MainWindow::closeConfiguration);

    recentFilesGroup = new QActionGroup(this);
    recentFilesGroup->setExclusive(false);
    connect(recentFilesGroup, &QActionGroup::triggered, this, &MainWindow::openLastConfiguration);

    exitAction = new QAction(tr("&Exit"), this);
    exitAction->setShortcuts(QKeySequence::Quit);
    exitAction->setStatusTip(tr("Exit the application"));
    connect(exitAction, &QAction::triggered, this, &MainWindow::close);

    aboutAction = new QAction(tr("&About"), this);
    aboutAction->setStatusTip(tr("Show the application's About box"));
    connect(aboutAction, &QAction::triggered, this, &MainWindow::about);

    editModeAction = new QAction(tr("Edit Mode"), this);
    editModeAction->setCheckable(true);
    editModeAction->setStatusTip(tr("Toggle edit mode"));
    connect(editModeAction, &QAction::triggered, this, &MainWindow::toggleEditMode);

    loadTestPlugin();

    resetWindowsAction = new QAction(tr("Reset Windows"), this);
    resetWindowsAction->setStatusTip(tr("Reset windows"));
    connect(resetWindowsAction, &QAction::triggered, this, &MainWindow::resetWindows);

    deleteHistoryAction = new QAction(tr("Delete History"), this);
    deleteHistoryAction->setStatusTip(tr("Delete History"));
    connect(deleteHistoryAction, &QAction::triggered, this, &MainWindow::deleteHistory);

    defaultStyleAction = new QAction(tr("Default"), this);
    defaultStyleAction->setCheckable(true);
    blueStyleAction = new QAction(tr("Blue"), this);
    blueStyleAction->setCheckable(true);
    lumenoStyleAction = new QAction(tr("Lumeno"), this);
    lumenoStyleAction->setCheckable(true);
    styleGroup = new QActionGroup(this);
    styleGroup->setExclusive(true);
    styleGroup->addAction(defaultStyleAction);
    styleGroup->addAction(blueStyleAction);
    styleGroup->addAction(lumenoStyleAction);
    connect(styleGroup, &QActionGroup::triggered, this, &MainWindow::onChangeStyle);
}

void MainWindow::loadTestPlugin()
{
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(Platform::pluginFileName(QStringLiteral("kavrioTest.dll")));
    testPluginLoader = new QPluginLoader();
    testPluginLoader->setFileName(path);
    if (testPluginLoader->load()) {
        qInfo().noquote() << QStringLiteral("Plugin loaded: %1").arg(path);
        runTestAction = new QAction(tr("Run test"), this);
        connect(runTestAction, &QAction::triggered, this, &MainWindow::runTest);
    } else {
        qDebug().noquote() << QStringLiteral("Plugin could not be loaded: %1").arg(path);
    }
}

void MainWindow::runTest()
{
    QObject* instance = testPluginLoader ? testPluginLoader->instance() : nullptr;
    if (!instance)
        return;
    if (auto* test = qobject_cast<TestInterface*>(instance))
        test->runTest();
}

void MainWindow::about()
{
    aboutDialog->setVersionText(Version::program().toString());
    aboutDialog->show();
}

void MainWindow::createMenus()
{
    fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addAction(newAction);
    fileMenu->addAction(loadAction);
    fileMenu->addAction(saveAction);
    fileMenu->addAction(saveAsAction);
    fileMenu->addAction(closeAction);
    fileMenu->addSeparator();
    recentFilesMenu = fileMenu->addMenu(tr("Recent Files"));
    rebuildRecentFilesMenu();
    fileMenu->addSeparator();
    fileMenu->addAction(exitAction);

    menuBar()->addSeparator();

    optionsMenu = menuBar()->addMenu(tr("Options"));
    optionsMenu->addAction(editModeAction);
    if (runTestAction)
        optionsMenu->addAction(runTestAction);

    viewMenu = menuBar()->addMenu(tr("View"));
    viewMenu->addAction(logDock->toggleViewAction());
    viewMenu->addAction(resetWindowsAction);
    stylesMenu = viewMenu->addMenu(tr("Styles"));
    stylesMenu->addAction(defaultStyleAction);
    stylesMenu->addAction(blueStyleAction);
    stylesMenu->addAction(lumenoStyleAction);

    helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->addAction(aboutAction);

    dataMap->setMenu(optionsMenu, helpMenu, viewMenu);
}

void MainWindow::updateActions()
{
    // After the close there is no project: nothing to save or close.
    const bool loaded = dataMap && dataMap->isFileLoaded();
    newAction->setEnabled(true);
    editModeAction->setEnabled(true);
    saveAction->setEnabled(loaded);
    saveAsAction->setEnabled(loaded);
    closeAction->setEnabled(loaded);
}

void MainWindow::rebuildRecentFilesMenu()
{
    while (!recentFilesGroup->actions().isEmpty()) {
        QAction* action = recentFilesGroup->actions().constFirst();
        recentFilesMenu->removeAction(action);
        recentFilesGroup->removeAction(action);
        delete action;
    }
    // The separator and "Delete History" are appended again below.
    recentFilesMenu->clear();
    for (const QString& path : qAsConst(recentFiles)) {
        auto* action = new QAction(path, this);
        action->setStatusTip(tr("Load ") + path);
        action->setData(path);
        recentFilesGroup->addAction(action);
        recentFilesMenu->addAction(action);
    }
    recentFilesMenu->addSeparator();
    recentFilesMenu->addAction(deleteHistoryAction);
    recentFilesMenu->setEnabled(!recentFiles.isEmpty());
}

void MainWindow::updateRecentFiles(const QString& path)
{
    const int index = recentFiles.indexOf(path);
    if (index < 0) {
        recentFiles.prepend(path);
        while (recentFiles.size() > maxRecentFiles)
            recentFiles.removeLast();
    } else {
        recentFiles.move(index, 0);
    }
    rebuildRecentFilesMenu();
}

void MainWindow::loadFile(const QString& path)
{
    if (NestedLoopGuard::putOff(this, [this, path] { loadFile(path); }))
        return;
    if (!dataMap)
        return;
    const QFileInfo info(path);
    if (info.exists() && info.isFile()) {
        // A file refused while it was read leaves the open project, and the
        // history, as they were.
        const QString before = dataMap->path();
        const bool loaded = dataMap->load(path);
        if (!dataMap->path().isEmpty() && (loaded || dataMap->path() != before))
            updateRecentFiles(dataMap->path());
        dataMap->setupAction();
        return;
    }

    QMessageBox box;
    box.setText(tr("File not found: %1").arg(path));
    if (!recentFiles.contains(path)) {
        inNestedLoop([&] { return askMessageBox(box); });
        return;
    }
    box.setInformativeText(tr("Delete the file from the history?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    const QPointer<MainWindow> self(this);
    const int answer = inNestedLoop([&] { return askMessageBox(box); });
    // The box's loop may have deleted the window.
    if (self && answer == QMessageBox::Yes) {
        recentFiles.removeOne(path);
        rebuildRecentFilesMenu();
    }
}

QString MainWindow::askOpenFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return askFileName(this, QFileDialog::AcceptOpen, caption, folder, filter);
}

QString MainWindow::askSaveFileName(const QString& caption, const QString& folder, const QString& filter,
                                    const QString& defaultSuffix)
{
    return askFileName(this, QFileDialog::AcceptSave, caption, folder, filter, defaultSuffix);
}

int MainWindow::askMessageBox(QMessageBox& box)
{
    return box.exec();
}

void MainWindow::newConfiguration()
{
    if (!dataMap)
        return;
    const QPointer<MainWindow> self(this);
    const QString path = inNestedLoop(
        [&] { return askSaveFileName(newFileCaption, dataMap->lastPath, projectFileFilter, projectFileSuffix); });
    // The dialog's loop may have deleted the window.
    if (self && !path.isEmpty())
        startNewFile(path);
}

void MainWindow::startNewFile(const QString& path)
{
    if (NestedLoopGuard::putOff(this, [this, path] { startNewFile(path); }))
        return;
    if (dataMap)
        dataMap->newFile(path);
}

void MainWindow::openConfiguration()
{
    if (!dataMap)
        return;
    const QPointer<MainWindow> self(this);
    const QString path = inNestedLoop([&] {
        return askOpenFileName(QStringLiteral("Load configuation file"), dataMap->lastPath, projectFileFilter);
    });
    // The dialog's loop may have deleted the window.
    if (self && !path.isEmpty())
        loadFile(path);
}

void MainWindow::saveConfiguration()
{
    if (dataMap && dataMap->save() && !dataMap->path().isEmpty())
        updateRecentFiles(dataMap->path());
}

void MainWindow::saveAsConfiguration()
{
    if (!dataMap)
        return;
    const QPointer<MainWindow> self(this);
    const QString path = inNestedLoop(
        [&] { return askSaveFileName(newFileCaption, dataMap->lastPath, projectFileFilter, projectFileSuffix); });
    // The dialog's loop may have deleted the window, or closed it and with
    // it the project.
    if (!self || path.isEmpty())
        return;
    if (dataMap && dataMap->saveAs(path) && !dataMap->path().isEmpty())
        updateRecentFiles(dataMap->path());
}

void MainWindow::closeConfiguration()
{
    if (dataMap)
        dataMap->close();
}

void MainWindow::openLastConfiguration(QAction* action)
{
    loadFile(action->data().toString());
}

void MainWindow::toggleEditMode()
{
    sizeLabel.clear();
    if (dataMap)
        dataMap->setEditMode(editModeAction->isChecked());
}

void MainWindow::resetWindows()
{
    if (dataMap)
        dataMap->resetWindows();
    logDock->setFloating(false);
    addDockWidget(Qt::BottomDockWidgetArea, logDock);
}

void MainWindow::deleteHistory()
{
    recentFiles.clear();
    rebuildRecentFilesMenu();
}

QString MainWindow::loadStyle(const QString& option)
{
    ui->logo->hide();
    QFile file;
    bool opened = false;
    if (!option.isEmpty()) {
        const int builtIn = builtInStyles.indexOf(option);
        if (builtIn >= 0) {
            file.setFileName(builtInStyleFile(option));
            styleGroup->actions().at(builtIn)->setChecked(true);
            if (option == QLatin1String("lumeno"))
                ui->logo->show();
        } else if (!option.startsWith(QLatin1String(":/")) && QFile::exists(option)) {
            file.setFileName(option);
        } else {
            qWarning("Invalid style option");
        }
        if (!file.fileName().isEmpty())
            opened = openStyleFile(file);
    }
    if (!opened) {
        file.setFileName(builtInStyleFile(builtInStyles.constFirst()));
        defaultStyleAction->setChecked(true);
        opened = file.open(QIODevice::ReadOnly);
    }
    return opened ? readStyleText(file) : QString();
}

QString MainWindow::loadStyleFromCommandLine(QCommandLineParser* parser)
{
    const QString option = QStringLiteral("kavrio-stylesheet");
    return loadStyle(parser->isSet(option) ? parser->value(option) : QString());
}

void MainWindow::applyStyleSheet(const QString& text)
{
    setStyleSheet(text);
    if (dataMap)
        dataMap->refreshStyle();
}

void MainWindow::onChangeStyle(QAction* action)
{
    const int index = styleGroup->actions().indexOf(action);
    if (index >= 0)
        applyStyleSheet(loadStyle(builtInStyles.at(index)));
}

void MainWindow::loadFileFromCommandLine(QCommandLineParser* parser)
{
    if (!parser->isSet(QStringLiteral("file")))
        return;
    // A relative path names a file below the folder the program started in.
    loadFile(QDir::cleanPath(QDir::current().absoluteFilePath(parser->value(QStringLiteral("file")))));
}

void MainWindow::readSettings()
{
    QSettings settings;
    editModeAction->setChecked(settings.value(QStringLiteral("editMode"), false).toBool());
    toggleEditMode();

    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    restoreState(settings.value(QStringLiteral("state")).toByteArray(), 0);

    recentFiles.clear();
    const int count = settings.beginReadArray(QStringLiteral("fileHistory"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        recentFiles.append(settings.value(QStringLiteral("path")).toString());
    }
    settings.endArray();
    rebuildRecentFilesMenu();

    if (dataMap)
        dataMap->lastPath = settings.value(QStringLiteral("lastPath"), QDir(QDir::homePath()).path()).toString();
}

void MainWindow::writeSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("state"), saveState(0));
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    // After the close the project's values were written already.
    if (dataMap)
        settings.setValue(QStringLiteral("editMode"), dataMap->isEditMode());
    settings.beginWriteArray(QStringLiteral("fileHistory"), recentFiles.size());
    for (int i = 0; i < recentFiles.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("path"), recentFiles.at(i));
    }
    settings.endArray();
    if (dataMap)
        settings.setValue(QStringLiteral("lastPath"), dataMap->lastPath);
    settings.remove(QStringLiteral("lastConfiguration"));
    settings.remove(QStringLiteral("pos"));
    settings.remove(QStringLiteral("size"));
}

void MainWindow::onMessage(QString text, bool criticalDialog)
{
    showMessage(text, criticalDialog);
}

void MainWindow::onLoadStyleSheet(QString path)
{
    applyStyleSheet(loadStyle(path));
}

void MainWindow::onStateChanged(QString text)
{
    updateActions();
    if (text.isEmpty())
        return;
    // The outcome of a file that logged problems names the file, which the
    // log dock shown beside it tells about.
    if (fileOperationDepth > 0 && fileOperationHadProblems() && !text.contains(fileOperationPath))
        text = QStringLiteral("%1 (%2)").arg(text, fileOperationPath);
    statusBar()->showMessage(text, 2000);
}

void MainWindow::onFileOperation(const QString& path, bool running)
{
    if (running) {
        if (fileOperationDepth++ == 0) {
            fileOperationPath = path;
            problemsBeforeFileOperation = loggedProblemCount();
        }
        return;
    }
    if (fileOperationDepth == 0 || --fileOperationDepth > 0)
        return;
    // The log dock is hidden at start: a file that could not be read or
    // written as it is would otherwise fail without a word the user sees.
    // Information alone leaves it as it is.
    if (fileOperationHadProblems())
        showLogDock();
}

void MainWindow::showLogDock()
{
    flushPendingMessages();
    logDock->show();
    logDock->raise();
}

void MainWindow::showEditRefusal(const QString& line)
{
    statusBar()->showMessage(line, editRefusalShownMs);
}

bool MainWindow::fileOperationHadProblems() const
{
    return loggedProblemCount() != problemsBeforeFileOperation;
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (dataMap && dataMap->isEditMode())
        sizeLabel.setText(QStringLiteral("%1, %2").arg(event->size().width()).arg(event->size().height()));
    else
        sizeLabel.clear();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A message shown while the window was hidden (the project of the
    // command line) leaves the status labels visible, and it is drawn over
    // them. Shown again once the window is up, it hides them for its time.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QString message = statusBar()->currentMessage();
            if (message.isEmpty())
                return;
            // The status bar ignores the same message shown twice.
            statusBar()->clearMessage();
            statusBar()->showMessage(message, 2000);
        },
        Qt::QueuedConnection);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    writeSettings();
    delete dataMap;
    dataMap = nullptr;
    event->accept();
}
