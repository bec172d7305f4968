#ifndef QVXMLREADER_ITEM_H
#define QVXMLREADER_ITEM_H

#include "qvxmlstore_export.h"

#include <QChar>
#include <QList>
#include <QString>

class QvXmlStore_Node;

// One piece of XML text on its way to a QvXmlStore_Node tree: first a token
// (tag, comment, text, ...), then, after buildTree, an element holding its
// tags and content. Everything is kept as written so that the node tree
// writes back the text it was read from.
class QVXMLSTORE_EXPORT QvXmlReader_Item
{
public:
    enum Type : int
    {
        Type_raw = 0,
        Type_cdata = 1,
        Type_comment = 2,
        Type_prossingInstruction = 3,
        Type_entity = 4,
        Type_doctype = 5,
        Type_indent = 6,
        Type_elementStart = 7,
        Type_elementSelfClosing = 8,
        Type_elementEnd = 9,
        Type_elementText = 10,
        Type_nodeRoot = 11,
        Type_nodeElement = 12,
        Type_nodeAttribute = 13
    };

    QvXmlReader_Item();
    // A root over a whole text, tokenized and built into a tree.
    QvXmlReader_Item(const QString& text, bool dropWhitespace);
    ~QvXmlReader_Item();
    QvXmlReader_Item(const QvXmlReader_Item&) = delete;
    QvXmlReader_Item& operator=(const QvXmlReader_Item&) = delete;

    // Tokenizes the raw children, then buildTree and findElementText.
    void split(bool dropWhitespace);
    // Each reads one whole token; on success the item takes the token's type
    // and parts and the result is true, otherwise the item is left as it is.
    bool searchAttribute(const QString& tag, Type type); // start or self-closing tag
    bool extractEndName(const QString& tag);
    bool extractProcessingInstruction(const QString& tag);
    // Pairs start and end tags into element items.
    void buildTree();
    // Classifies the text left between tokens.
    void findElementText(bool dropWhitespace);
    // A new node tree, owned by the caller.
    QvXmlStore_Node* getXml() const;
    void debugPrint(const QString& indent) const;

    Type type = Type_nodeRoot;
    QString text; // content, data or attribute value without its quotes
    QString name; // tag name, target, attribute name
    QList<QvXmlReader_Item*> children;
    bool placed = false;
    QChar delimiter = QLatin1Char('"');
    QString spaceBeforeEqual;
    QString spaceAfterEqual;
    QString spaceBeforeName;
    bool selfClosing = false;
    // Whitespace before the closing ">" or "/>" of a tag; after the target of
    // a processing instruction.
    QString spaceBeforeClose;

    // The grammar of the names and values the reader recognises.
    static const QString patternTagName;
    static const QString patternAttributeName;
    static const QString patternAttributeValue;

private:
    friend class QvXmlStore;
    void tokenize(const QString& text, QList<QvXmlReader_Item*>& tokens) const;
    // The node tree that QvXmlReader(text, dropWhitespace).getXml() gives,
    // built straight from the tokens without items; the caller owns it.
    static QvXmlStore_Node* readTree(const QString& text, bool dropWhitespace);
};

#endif // QVXMLREADER_ITEM_H
