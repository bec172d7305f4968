#include "MainWindow.h"

#include "DataMap.h"
#include "LogBox.h"
#include "MessageHandler.h"
#include "QvLog.h"
#include "Version.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPluginLoader>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>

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
    versionLabel.setText(QStringLiteral("Kavrio Version %1").arg(Version(2, 38, 0).toString()));
    statusBar()->addWidget(&sizeLabel, 0);

    logSink = new QvLog(logDock->textEdit);
    logSink->muted = false;
    qvLog = logSink;

    dataMap = new DataMap(this, ui->userWidget, parser);

    const QPixmap logo(QStringLiteral(":/images/logo.png"));
    if (!logo.isNull())
        ui->logo->setPixmap(logo.scaled(150, 500, Qt::KeepAspectRatio, Qt::FastTransformation));
    ui->logo->hide();

    connect(dataMap, &DataMap::loadStyleSheet, this, &MainWindow::onLoadStyleSheet);
    connect(dataMap, &DataMap::sigStateChanged, this, &MainWindow::onStateChanged);

    createActions();
    createMenus();
    updateActions();
    loadStyleFromCommandLine(parser);
    applyStyleSheet();
    loadFileFromCommandLine(parser);
    readSettings();
    dataMap->captureState();
    createAboutDialog();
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
        testPluginLoader->unload();
        delete testPluginLoader;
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

// The actions, menus, styles, recent files and settings of the window come
// with its commands; until then these steps of the start leave things as
// they are.
void MainWindow::createActions() {}

void MainWindow::createMenus() {}

void MainWindow::updateActions() {}

void MainWindow::loadStyleFromCommandLine(QCommandLineParser*) {}

void MainWindow::applyStyleSheet() {}

void MainWindow::loadFileFromCommandLine(QCommandLineParser*) {}

void MainWindow::readSettings() {}

void MainWindow::createAboutDialog() {}

void MainWindow::onMessage(QString text, bool criticalDialog)
{
    showMessage(text, criticalDialog);
}

void MainWindow::onLoadStyleSheet(QString) {}

void MainWindow::onStateChanged(QString) {}

void MainWindow::closeEvent(QCloseEvent* event)
{
    delete dataMap;
    dataMap = nullptr;
    event->accept();
}
