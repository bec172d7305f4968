#include "QvXmlStore.h"

#include "QvLog_Interface.h"
#include "QvXmlReader.h"
#include "QvXmlStore_Node.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

QvXmlStore::QvXmlStore(const QString& rootName)
    : root(new QvXmlStore_Node(rootName, QvXmlStore_Node::Type_element, true))
{
}

QvXmlStore::QvXmlStore(QDomDocument& document)
{
    loadFromDom(document, true);
}

QvXmlStore::~QvXmlStore()
{
    QvXmlStore_Node::deleteTree(root);
}

void QvXmlStore::setRoot(QvXmlStore_Node* node)
{
    if (!node)
        return; // a store always keeps a root
    if (node != root) {
        QvXmlStore_Node::deleteTree(root);
        root = node;
    }
    root->transparent = true;
}

bool QvXmlStore::loadFromDom(QDomDocument& document, bool selfClosing)
{
    auto* newRoot = new QvXmlStore_Node(QString(), QvXmlStore_Node::Type_element, true);
    newRoot->selfClosing = selfClosing;
    for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling())
        newRoot->addNode(node);
    setRoot(newRoot);
    return true;
}

bool QvXmlStore::open(const QString& path, bool dom, bool dropWhitespace, bool selfClosing)
{
    qvLog->log(QvLog_Interface::Type_info, QStringLiteral("Loading file: ") + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qvLog->log(QvLog_Interface::Type_error, QStringLiteral("Can't open file ") + path);
        return false;
    }

    // Raw reading only ever sees text that the DOM parser accepted. The DOM
    // is dropped before the raw reader runs, so the two never take memory at
    // the same time. The parser reads the file itself, in pieces.
    {
        QDomDocument document;
        QString message;
        int line = 0;
        int column = 0;
        if (!document.setContent(&file, false, &message, &line, &column)) {
            qvLog->log(QvLog_Interface::Type_error,
                       QStringLiteral("Error in the xml document ") + path
                           + QStringLiteral(": %1. line %2, column %3").arg(message).arg(line).arg(column));
            return false;
        }
        qvLog->log(QvLog_Interface::Type_info, QStringLiteral("File loaded..."));
        if (dom) {
            // The DOM is private here: it is emptied while the tree is built.
            auto* newRoot = new QvXmlStore_Node(QString(), QvXmlStore_Node::Type_element, true);
            newRoot->selfClosing = selfClosing;
            newRoot->takeDomChildren(document);
            setRoot(newRoot);
            return true;
        }
    }

    if (!file.seek(0)) {
        qvLog->log(QvLog_Interface::Type_error, QStringLiteral("Can't open file ") + path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
    const QvXmlReader reader(text, dropWhitespace);
    setRoot(reader.getXml());
    return true;
}

bool QvXmlStore::save(const QString& path, bool format, int indent, bool escape)
{
    qvLog->log(QvLog_Interface::Type_info, QStringLiteral("Saving file: ") + path);
    // The text goes to a temporary file beside the target, which replaces the
    // target only once everything was written: a failed save leaves the old
    // file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qvLog->log(QvLog_Interface::Type_error, QStringLiteral("Can't open file for write") + path);
        return false;
    }
    if (!root->writeUtf8(file, format, 0, indent, escape) || !file.commit()) {
        qvLog->log(QvLog_Interface::Type_error,
                   QStringLiteral("Can't write file %1: %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    qvLog->log(QvLog_Interface::Type_info, QStringLiteral("File saved..."));
    return true;
}
