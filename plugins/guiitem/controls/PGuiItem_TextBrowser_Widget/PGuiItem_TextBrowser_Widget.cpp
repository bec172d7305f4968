#include "PGuiItem_TextBrowser_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "OpenFileProcess.h"

#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtDebug>

namespace {

const QString keyPath = QStringLiteral("path");

bool isWebLink(const QString& text)
{
    return text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"));
}

} // namespace

PGuiItem_TextBrowser_Widget::PGuiItem_TextBrowser_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("textBrowser"), false, false, false, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_TextBrowser_Widget);
    displayName = QStringLiteral("Text Browser");
    for (const char* hidden : {"update-method", "data-out", "auto-connect", "title"})
        setKavrioPropertyEnable(QString::fromLatin1(hidden), false);

    KavrioProperty* pathRow = appendProperty(
        new KavrioProperty(keyPath, KavrioProperty::InputType_lineEdit, true, QString(), false, true));
    pathRow->setStorageType(KavrioProperty::StorageType_cdata);
    pathRow->setDoc(QStringLiteral("Path to the text file to be displayed.The path must either be an absolute path, "
                                   "or relative to the directory containing the configuration file."));

    PGuiItem_Doc::setStyleSheetDoc(*this, QStringLiteral("PGuiItem_TextBrowser_Widget"),
                                   {{QStringLiteral("Text area"), QStringLiteral("QTextBrowser"),
                                     QStringLiteral("__textBrowser")}});

    textBrowser = new QTextBrowser(this);
    // Links are the item's business: files, projects and viewers.
    textBrowser->setOpenLinks(false);
    connect(textBrowser, &QTextBrowser::anchorClicked, this, &PGuiItem_TextBrowser_Widget::anchorClicked);
    setInputWidget(textBrowser);
    textBrowser->setObjectName(QStringLiteral("__textBrowser"));
    frameLayout->addWidget(textBrowser, 0);
    installEventFilter(this);
    // Presses land on the viewport: watched, they open the item for editing
    // and, in edit mode, move it like a press on its frame.
    textBrowser->viewport()->installEventFilter(this);

    // The project relays the scripts the item hands on (opening a project).
    scriptRelay = true;
}

PGuiItem_TextBrowser_Widget::~PGuiItem_TextBrowser_Widget()
{
    // Killing a viewer could close what the user is reading; each one goes
    // once it has ended.
    for (OpenFileProcess* process : qAsConst(processes)) {
        disconnect(process, nullptr, this, nullptr);
        if (process->isReady())
            process->deleteLater();
        else
            connect(process, &OpenFileProcess::processFinished, process, &QObject::deleteLater);
    }
}

bool PGuiItem_TextBrowser_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & DataItem::TypeId_char);
}

AbstractTreeItem* PGuiItem_TextBrowser_Widget::createInstance()
{
    return new PGuiItem_TextBrowser_Widget(getPlugin());
}

QVariant PGuiItem_TextBrowser_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (name == keyPath) {
        path = value.toString();
        documentDir.clear();
        anchorClicked(QUrl(path, QUrl::TolerantMode));
    } else {
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_TextBrowser_Widget::getKavrioProperty(QString name) const
{
    if (name == keyPath)
        return path;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

// --- Values in --------------------------------------------------------------------

void PGuiItem_TextBrowser_Widget::receiveValue(Signal_PortIn*, QByteArray bytes)
{
    documentDir.clear();
    const QString text =
        QString::fromLatin1(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
    emit textBrowser->anchorClicked(QUrl(text, QUrl::TolerantMode));
}

void PGuiItem_TextBrowser_Widget::receiveDefault()
{
    documentDir.clear();
    anchorClicked(QUrl(path));
}

// --- Links ------------------------------------------------------------------------

void PGuiItem_TextBrowser_Widget::anchorClicked(QUrl link)
{
    const QString text = link.toString();
    if (text.isEmpty()) {
        log(QvLog_Interface::Type_error, QStringLiteral("File path not set for '%1'").arg(title()));
        textBrowser->setHtml(QString());
        return;
    }

    static const QRegularExpression openLink(QStringLiteral("kavrio-open:(.*)"));
    const QRegularExpressionMatch match = openLink.match(text);
    if (match.hasMatch()) {
        const QString target = match.captured(1);
        // A web address, which the help page offers, is no file name.
        if (isWebLink(target)) {
            startViewer(target);
            return;
        }
        const QString absolute =
            QFileInfo(QDir::isRelativePath(target) ? resolveRelative(target) : target).absoluteFilePath();
        static const QRegularExpression project(QStringLiteral("(.*)\\.Kavrio"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (project.match(absolute).hasMatch()) {
            // The executor may close the project, and this item with it:
            // nothing of the item is touched after the script is handed on.
            emit executeScript(QStringLiteral("{openProject:%1}").arg(absolute));
            return;
        }
        startViewer(absolute);
        return;
    }
    if (isWebLink(text)) {
        startViewer(text);
        return;
    }
    showLocalDocument(text);
}

QString PGuiItem_TextBrowser_Widget::resolveRelative(const QString& name) const
{
    return (documentDir.isEmpty() ? basePath : documentDir) + QLatin1Char('/') + name;
}

void PGuiItem_TextBrowser_Widget::showLocalDocument(QString file)
{
    if (QDir::isRelativePath(file))
        file = resolveRelative(file);
    history.append(QUrl(file));
    // Every document shown, received values too, adds one entry.
    while (history.size() > maximumHistory)
        history.removeFirst();

    QString html;
    QFile document(file);
    // Only a regular file is read: a FIFO or a device would block the panel
    // or never end.
    if (QFileInfo(file).isFile() && document.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = document.readAll();
        if (!bytes.isNull())
            html = QString::fromUtf8(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
        document.close();
    } else {
        log(QvLog_Interface::Type_error, QStringLiteral("Can't open file for read: '%1'").arg(file));
    }
    documentDir = QFileInfo(file).absolutePath();
    // Relative links, images and style sheets of the document resolve
    // against its own folder.
    textBrowser->document()->setMetaInformation(QTextDocument::DocumentUrl,
                                                QStringLiteral("file:") + documentDir + QLatin1Char('/'));
    textBrowser->setHtml(html);
}

// --- External viewers -------------------------------------------------------------

void PGuiItem_TextBrowser_Widget::startViewer(const QString& target)
{
    auto* process = new OpenFileProcess(nullptr);
    processes.append(process);
    connect(process, &OpenFileProcess::processFinished, this, &PGuiItem_TextBrowser_Widget::onProcessFinished);
    // A viewer that started nothing (no such file) never reports its end:
    // it goes now. One that fails to start reports it and goes from there.
    if (!process->openFile(target) && processes.removeOne(process))
        delete process;
}

void PGuiItem_TextBrowser_Widget::onProcessFinished()
{
    auto* process = qobject_cast<OpenFileProcess*>(sender());
    if (!process || !processes.removeOne(process)) {
        qWarning().noquote() << QStringLiteral("Can't find process in process list");
        return;
    }
    process->deleteLater();
}

// --- Keys -------------------------------------------------------------------------

void PGuiItem_TextBrowser_Widget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
        if (history.isEmpty())
            return;
        history.removeLast();
        if (history.isEmpty())
            return;
        anchorClicked(history.takeLast());
        return;
    case Qt::Key_F5:
        if (history.isEmpty())
            return;
        anchorClicked(history.takeLast());
        return;
    default:
        return;
    }
}
