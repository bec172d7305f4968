#include "HelpBox.h"

#include "AbstractTreeItem.h"
#include "DataHandler.h"
#include "DataItemBit.h"
#include "DataItemBitfield.h"
#include "DataItemChar.h"
#include "DataItemDevice.h"
#include "DataItemFloat.h"
#include "DataItemGroup.h"
#include "DataItemRegister.h"
#include "DataItemSint16.h"
#include "DataItemSint32.h"
#include "DataItemSint64.h"
#include "DataItemSint8.h"
#include "DataItemUint16.h"
#include "DataItemUint32.h"
#include "DataItemUint64.h"
#include "DataItemUint8.h"
#include "DataMessageHandler.h"
#include "GuiItemTemplates.h"
#include "HelpPageComposer.h"
#include "OpenFileProcess.h"
#include "PluginInterface_Com.h"
#include "PluginInterface_GuiItem.h"
#include "PluginInterface_Protocol.h"
#include "PluginTemplates.h"
#include "Plugin_Com_Device.h"
#include "Plugin_GuiItem_Widget.h"
#include "Plugin_Protocol_Core.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtDebug>

#include <utility>

namespace {

const QString startPage = QStringLiteral(":/help/main.html");
const QString styleSheetResource = QStringLiteral(":/stylesheetHelpText.qss");

// Reads a page or style sheet: regular files and resources only (a FIFO or
// a device would block or never end), the bytes up to the first zero byte,
// decoded as UTF-8. False when it cannot be read.
bool readText(const QString& path, QString& text)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const int end = bytes.indexOf('\0');
    text = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    return true;
}

} // namespace

HelpBox::HelpBox(QCommandLineParser* parser, QWidget* parent)
    : QDockWidget(QStringLiteral("Kavrio help"), parent)
    , parser(parser)
{
    setObjectName(QStringLiteral("__helpBox"));
    setGeometry(10, 10, 1000, 800);

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    textBrowser = new QTextBrowser(content);
    // Every link comes to anchorClicked; the browser follows none itself.
    textBrowser->setOpenLinks(false);
    layout->addWidget(textBrowser);
    setWidget(content);
    connect(textBrowser, &QTextBrowser::anchorClicked, this, &HelpBox::anchorClicked);

    readStyleSheet();

    // The order is the order of the generated lists; look-ups take the first.
    // The GUI item templates are only read here, so the shared set serves.
    sharedGuiTemplates = GuiItemTemplates::shareGuiItemTemplates(templates);
    sharedGuiTemplateCount = templates.size();
    PluginTemplates::getProtocolTemplates(templates);
    PluginTemplates::getComTemplates(templates);
    templates << new DataItemFloat() << new DataItemUint8() << new DataItemUint16() << new DataItemUint32()
              << new DataItemUint64() << new DataItemSint8() << new DataItemSint16() << new DataItemSint32()
              << new DataItemSint64() << new DataItemBit() << new DataItemChar() << new DataItemGroup()
              << new DataItemDevice() << new DataItemRegister() << new DataItemBitfield();
    templates << new DataMessageHandler();

    emit textBrowser->anchorClicked(QUrl(startPage));
}

HelpBox::~HelpBox()
{
    deleteTemplates();
    // A viewer still running is the user's now: closing the help does not
    // end what it opened. Each goes by itself when its opener ends.
    for (OpenFileProcess* process : std::exchange(processes, {})) {
        disconnect(process, nullptr, this, nullptr);
        connect(process, &OpenFileProcess::processFinished, process, &QObject::deleteLater);
    }
}

void HelpBox::deleteTemplates()
{
    // The shared GUI item templates go back with the set's last handle.
    const QList<AbstractTreeItem*> released = std::exchange(templates, {}).mid(sharedGuiTemplateCount);
    sharedGuiTemplateCount = 0;
    sharedGuiTemplates.reset();
    for (AbstractTreeItem* item : released) {
        if (!item)
            continue;
        // What a plug-in made goes back to it.
        if (auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item)) {
            if (widget->getPlugin())
                widget->getPlugin()->deleteWidget(widget);
            else
                delete widget;
        } else if (auto* core = dynamic_cast<Plugin_Protocol_Core*>(item)) {
            if (core->getPlugin())
                core->getPlugin()->deleteCore(core);
            else
                delete core;
        } else if (auto* device = dynamic_cast<Plugin_Com_Device*>(item)) {
            if (device->getPlugin())
                device->getPlugin()->deleteDevice(device);
            else
                delete device;
        } else if (dynamic_cast<DataItem*>(item) || dynamic_cast<DataHandler*>(item)) {
            delete item;
        }
    }
}

void HelpBox::anchorClicked(const QUrl& link)
{
    if (handleLink(link))
        return;
    history.append(link);
    textBrowser->setHtml(composePage(link));
}

bool HelpBox::handleLink(const QUrl& link)
{
    const QString text = link.toString();
    qInfo().noquote() << link.path(QUrl::FullyDecoded);
    // A resource page such as ":/help/main.html" is no valid URL and gives
    // an empty text.
    if (text.isEmpty())
        return false;

    static const QRegularExpression openLink(QStringLiteral("kavrio-open:(.*)"));
    const QRegularExpressionMatch match = openLink.match(text);
    if (match.hasMatch()) {
        const QString path = resolveOpenPath(match.captured(1), QCoreApplication::applicationDirPath());
        static const QRegularExpression project(QStringLiteral("(.*)\\.Kavrio$"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (project.match(path).hasMatch()) {
            // The project opens through the script executor, which checks
            // the path and loads it once the script has finished.
            emit executeScript(QStringLiteral("{openProject:%1}").arg(path));
            return true;
        }
        openOutside(path);
        return true;
    }
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))) {
        openOutside(text);
        return true;
    }
    return false;
}

QString HelpBox::resolveOpenPath(const QString& path, const QString& programFolder)
{
    QString located = path;
    if (QDir::isRelativePath(path)) {
        const QString up = QStringLiteral("..") + QDir::separator();
        const QString folder = QDir(programFolder).dirName();
        // A program in a "debug" or "release" folder runs from a build tree
        // whose tutorials and examples lie three folders up; an installed
        // one has them beside its own folder.
        if (folder == QLatin1String("debug") || folder == QLatin1String("release"))
            located = programFolder + QDir::separator() + up + up + up + path;
        else
            located = programFolder + QDir::separator() + up + path;
    }
    return QFileInfo(located).absoluteFilePath();
}

void HelpBox::openOutside(const QString& target)
{
    auto* process = new OpenFileProcess(nullptr);
    processes.append(process);
    connect(process, &OpenFileProcess::processFinished, this, &HelpBox::onProcessFinished);
    // A viewer that started nothing never reports its end: it goes now.
    if (!process->openFile(target) && processes.removeOne(process))
        delete process;
}

void HelpBox::onProcessFinished()
{
    auto* process = qobject_cast<OpenFileProcess*>(sender());
    if (!process || !processes.removeOne(process)) {
        qWarning().noquote() << QStringLiteral("Can't find process in process list");
        return;
    }
    process->deleteLater();
}

QString HelpBox::readFile(const QUrl& link) const
{
    const QString path = link.path(QUrl::FullyDecoded);
    QString text;
    if (!readText(path, text))
        qCritical().noquote() << QStringLiteral("HelpBox::readFile: Can't find file %1").arg(path);
    return text;
}

void HelpBox::readStyleSheet()
{
    styleSheet.clear();
    if (!readText(styleSheetResource, styleSheet))
        qCritical().noquote() << QStringLiteral("HelpBox::readFile: Can't find file %1").arg(styleSheetResource);
}

QString HelpBox::composePage(const QUrl& link) const
{
    return HelpPageComposer(templates, styleSheet, parser).compose(link.path(QUrl::FullyDecoded), readFile(link));
}

void HelpBox::keyPressEvent(QKeyEvent* event)
{
    // Keys end here, Backspace or not: none reaches the window behind.
    if (event->key() != Qt::Key_Backspace || history.size() < 2)
        return;
    history.removeLast();
    const QUrl previous = history.takeLast();
    anchorClicked(previous);
}
