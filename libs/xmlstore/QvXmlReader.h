#ifndef QVXMLREADER_H
#define QVXMLREADER_H

#include "QvXmlReader_Item.h"
#include "qvxmlstore_export.h"

#include <QString>
#include <memory>

class QvXmlStore_Node;

// The raw reader: turns XML text into a node tree that keeps everything a
// DOM parser drops (whitespace, quotes and spacing of attributes, entity
// references as written), so that writing the tree back without formatting
// reproduces the text.
class QVXMLSTORE_EXPORT QvXmlReader
{
public:
    QvXmlReader(const QString& text, bool dropWhitespace);
    ~QvXmlReader();
    QvXmlReader(const QvXmlReader&) = delete;
    QvXmlReader& operator=(const QvXmlReader&) = delete;

    // A new node tree of the whole text, owned by the caller: a root element
    // with an empty name holding the document's top-level nodes.
    QvXmlStore_Node* getXml() const;

    std::unique_ptr<QvXmlReader_Item> root;
};

#endif // QVXMLREADER_H
