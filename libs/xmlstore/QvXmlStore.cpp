#include "QvXmlStore.h"

#include "QvLog_Interface.h"
#include "QvXmlReader.h"
#include "QvXmlStore_Node.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

#include <cstring>

namespace {

// Reading, writing and deleting a tree walk it recursively, and so does the
// DOM parser: a document nested deeper than this is refused before any of
// them runs, rather than overflowing the stack. Real documents stay far below.
constexpr int maximumDepth = 2048;

// True when the elements of the text nest deeper than maximumDepth. A quick
// count over the bytes: start tags open a level, end tags close one;
// comments, CDATA sections, processing instructions, declarations and quoted
// values are skipped, so markup inside them is not counted.
bool nestsTooDeep(const char* data, qint64 size)
{
    const char* const end = data + size;
    auto find = [end](const char* from, const char* needle) {
        const size_t length = std::strlen(needle);
        for (const char* p = from; end - p >= qint64(length); ++p) {
            if (std::memcmp(p, needle, length) == 0)
                return p + length;
        }
        return end;
    };
    // The ">" closing a tag or declaration, or the "[" opening a document
    // type's internal subset; quoted values may hold either.
    auto tagEnd = [end](const char* p) {
        while (p < end && *p != '>' && *p != '[') {
            if (*p == '"' || *p == '\'') {
                const char* close = static_cast<const char*>(std::memchr(p + 1, *p, size_t(end - p - 1)));
                if (!close)
                    return end; // an open quote runs to the end
                p = close;
            }
            ++p;
        }
        return p;
    };
    int depth = 0;
    const char* p = data;
    while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p))))) {
        const char* next = p + 1;
        if (next >= end)
            break;
        if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
            p = find(p + 4, "-->");
        } else if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
            p = find(p + 9, "]]>");
        } else if (*next == '?') {
            p = find(p + 2, "?>");
        } else if (*next == '!') {
            p = tagEnd(next); // the subset's declarations are read as they come
        } else if (*next == '/') {
            depth = qMax(0, depth - 1);
            p = tagEnd(next);
        } else {
            p = tagEnd(next);
            if (p < end && *p == '>' && p[-1] != '/' && ++depth > maximumDepth)
                return true;
        }
        if (p >= end)
            break;
    }
    return false;
}

} // namespace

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

    {
        // Mapped rather than read, so that the check holds no copy of the file.
        const qint64 size = file.size();
        uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
        const QByteArray bytes = mapped || size == 0 ? QByteArray() : file.readAll();
        const bool tooDeep = mapped ? nestsTooDeep(reinterpret_cast<const char*>(mapped), size)
                                    : nestsTooDeep(bytes.constData(), bytes.size());
        if (mapped)
            file.unmap(mapped);
        if (tooDeep || !file.seek(0)) {
            qvLog->log(QvLog_Interface::Type_error,
                       tooDeep ? QStringLiteral("Error in the xml document %1: elements nested deeper than %2 levels")
                                     .arg(path, QString::number(maximumDepth))
                               : QStringLiteral("Can't open file ") + path);
            return false;
        }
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
                           + QStringLiteral(": %1. line %2, column %3")
                                 .arg(message, QString::number(line), QString::number(column)));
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
    // The whole file, NUL bytes included: the DOM parser lets a NUL through,
    // and stopping at it would drop the rest of the document from the tree,
    // and from the file at the next save.
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    const QvXmlReader reader(text, dropWhitespace);
    setRoot(reader.getXml());
    return true;
}

bool QvXmlStore::save(const QString& path, bool format, int indent, bool escape)
{
    qvLog->log(QvLog_Interface::Type_info, QStringLiteral("Saving file: ") + path);
    // The text goes to a temporary file beside the target, which replaces the
    // target only once everything was written: a failed save leaves the old
    // file as it was. In a folder where no file may be created, the target
    // itself is written when it may be, without that safety.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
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
