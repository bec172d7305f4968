#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QLabel>
#include <QMainWindow>
#include <QStringList>

class QMessageBox;

class AboutDialog;
class DataMap;
class LogBox;
class MainWindowForm;
class QAction;
class QActionGroup;
class QCommandLineParser;
class QMenu;
class QPluginLoader;
class QvLog;

// The frame of the workbench: the panel area in its middle, the log dock at
// the bottom, menus and status bar. It routes the program's messages into
// the log dock and creates the central object that owns the open project
// and the other docks.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The parser must outlive the window.
    explicit MainWindow(QCommandLineParser* parser, QWidget* parent = nullptr);
    ~MainWindow() override;

    DataMap* getDataMap() const { return dataMap; }
    LogBox* getLogDock() const { return logDock; }

public slots:
    void newConfiguration();
    void openConfiguration();
    void saveConfiguration();
    void saveAsConfiguration();
    void closeConfiguration();
    void openLastConfiguration(QAction* action);
    void onChangeStyle(QAction* action);
    void about();
    void toggleEditMode();
    void runTest();
    void resetWindows();
    void deleteHistory();
    void onLoadStyleSheet(QString path);
    // Shows one message of the program's message log; GUI thread only.
    void onMessage(QString text, bool criticalDialog);
    // Shows and raises the log dock with every line that waits for it: the
    // log box starts hidden, and a file problem would otherwise go without a
    // word the user sees.
    void showLogDock();
    // Shows why an edit of the panel was refused in the status bar, at once.
    // The log dock keeps the line but is not shown for it: coming up, it
    // would squeeze the panel under the pointer, and the user's next drag
    // from the same place would grab another item.
    void showEditRefusal(const QString& line);
    void onStateChanged(QString text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // The modal questions of the commands. Tests answer them by overriding
    // these; the window itself asks the user with Qt's file dialogs and
    // message boxes. A name typed into the save dialog without a suffix gets
    // `defaultSuffix`.
    virtual QString askOpenFileName(const QString& caption, const QString& folder, const QString& filter);
    virtual QString askSaveFileName(const QString& caption, const QString& folder, const QString& filter,
                                    const QString& defaultSuffix);
    // Shows a fully built message box and returns the button chosen.
    virtual int askMessageBox(QMessageBox& box);

private:
    void buildForm();
    void createActions();
    void createMenus();
    void updateActions();
    void rebuildRecentFilesMenu();
    void updateRecentFiles(const QString& path);
    // Both wait, when asked inside a menu's or dialog's loop, until the
    // outermost such loop has ended.
    void loadFile(const QString& path);
    void startNewFile(const QString& path);
    // Resolves a style option (a built-in name, a file path, or empty) to
    // its style sheet text, checking its action and showing the logo as
    // the style asks.
    QString loadStyle(const QString& option);
    QString loadStyleFromCommandLine(QCommandLineParser* parser);
    // Sets the text on the window and has every panel item re-apply its own
    // sheet; an empty text removes the style.
    void applyStyleSheet(const QString& text);
    void loadTestPlugin();
    void loadFileFromCommandLine(QCommandLineParser* parser);
    void readSettings();
    void writeSettings();
    // Follows the project file the central object reads or writes: the
    // problems logged meanwhile show the log dock and name the file in the
    // status bar.
    void onFileOperation(const QString& path, bool running);
    bool fileOperationHadProblems() const;

    MainWindowForm* ui = nullptr;
    DataMap* dataMap = nullptr;
    LogBox* logDock = nullptr;
    QStringList recentFiles;
    QPluginLoader* testPluginLoader = nullptr;
    QMenu* fileMenu = nullptr;
    QMenu* recentFilesMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QMenu* optionsMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* stylesMenu = nullptr;
    QAction* loadAction = nullptr;
    QAction* newAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* closeAction = nullptr;
    QActionGroup* recentFilesGroup = nullptr;
    QAction* exitAction = nullptr;
    QAction* editModeAction = nullptr;
    QAction* runTestAction = nullptr;
    QAction* resetWindowsAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* deleteHistoryAction = nullptr;
    QLabel sizeLabel;
    QLabel versionLabel;
    QActionGroup* styleGroup = nullptr;
    QAction* defaultStyleAction = nullptr;
    QAction* blueStyleAction = nullptr;
    QAction* lumenoStyleAction = nullptr;
    AboutDialog* aboutDialog = nullptr;
    // The log sink this window made and handed to the core library.
    QvLog* logSink = nullptr;
    // The outermost project file operation running, how deep they nest, and
    // the count of logged problems when it began.
    QString fileOperationPath;
    int fileOperationDepth = 0;
    int problemsBeforeFileOperation = 0;
};

#endif // MAINWINDOW_H
