#ifndef QVXMLDOMPARSER_H
#define QVXMLDOMPARSER_H

#include "qvxmlstore_export.h"

#include <QString>

class QIODevice;
class QvXmlStore_Node;

// Reads a document as QDomDocument::setContent reads it (without namespace
// processing), without building a DOM: the same parser, with handlers that
// refuse what the DOM builder refuses. The verdict, message and position are
// the ones setContent gives for the same bytes.
//
// read() builds the store's nodes that importing setContent's document
// would give (QvXmlStore::loadFromDom), at a fraction of the time and memory,
// with two differences: attributes keep the order of the file (a DOM keeps
// them in the order of its hash table, which changes from run to run), and an
// entity reference that the parser cannot resolve leaves no empty node (the
// import makes one of no kind, which writes nothing).
class QVXMLSTORE_EXPORT QvXmlDomParser
{
public:
    // Reads the device from its current position to its end and keeps
    // nothing. On a refusal, message, line and column say why and where.
    bool check(QIODevice* device);
    // The same over a text already in memory, as setContent reads a QString.
    bool check(const QString& text);
    // The document's nodes below a new transparent root, or null on a
    // refusal. Elements get selfClosing from their parent, the root from
    // the argument. The caller owns the tree. Like every walk over a tree,
    // deleting it recurses: callers refuse documents nested deeper than the
    // store reads first (QvXmlStore::isNestedTooDeep), as the store does.
    QvXmlStore_Node* read(QIODevice* device, bool selfClosing);

    QString message;
    int line = 0;
    int column = 0;

    // Bounds on the document as the parser reads it, internal entities
    // expanded (the elements of an entity's text count where it is used):
    // past the first element beyond one of them, the reading stops with a
    // refusal, and `broken` tells which bound it was (message, line and
    // column are then the parser's, not setContent's). 0 leaves a bound
    // open.
    int maximumElements = 0;
    int maximumDepth = 0;
    enum class Bound { none, elements, depth };
    Bound broken = Bound::none;

private:
    bool parse(QIODevice* device, QvXmlStore_Node* root);
};

#endif // QVXMLDOMPARSER_H
