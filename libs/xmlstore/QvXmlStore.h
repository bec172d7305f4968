#ifndef QVXMLSTORE_H
#define QVXMLSTORE_H

#include "qvxmlstore_export.h"

#include <QString>

#include "QvXmlDomParser.h"

class QDomDocument;
class QvXmlStore_Node;

// An XML document held as a QvXmlStore_Node tree: opens files (checked by the
// DOM parser, then built as from a DOM or read raw) and saves them as UTF-8.
// Every step is reported through qvLog.
class QVXMLSTORE_EXPORT QvXmlStore
{
public:
    explicit QvXmlStore(const QString& rootName);
    explicit QvXmlStore(QDomDocument& document);
    ~QvXmlStore();
    QvXmlStore(const QvXmlStore&) = delete;
    QvXmlStore& operator=(const QvXmlStore&) = delete;

    // Takes ownership of the node; the old tree is deleted.
    void setRoot(QvXmlStore_Node* node);
    bool loadFromDom(QDomDocument& document, bool selfClosing);
    bool open(const QString& path, bool dom, bool dropWhitespace, bool selfClosing);
    // Whether the file's elements nest deeper than the store reads (and the
    // DOM parser or any walk over the tree could follow without overflowing
    // the stack); reported like open's refusal. A file that cannot be read
    // is not too deep.
    static bool isNestedTooDeep(const QString& path);
    // The deepest nesting of elements the store reads; its other bounds are
    // those of every document from outside (QvXmlDomParser::forDocuments).
    static constexpr int maximumDepth = QvXmlDomParser::documentDepth;
    // The line refusing the file at the path for the bound the parser's
    // last reading broke.
    static QString boundRefusal(const QString& path, const QvXmlDomParser& parser);
    // True only when the whole text reached the file; on failure the file
    // keeps its old content.
    bool save(const QString& path, bool format, int indent, bool escape);

    // Always a transparent element: it writes only the document's top-level
    // nodes. Owned by the store; every pointer into the tree dies with it.
    QvXmlStore_Node* root = nullptr;
};

#endif // QVXMLSTORE_H
