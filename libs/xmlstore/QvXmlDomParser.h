#ifndef QVXMLDOMPARSER_H
#define QVXMLDOMPARSER_H

#include "qvxmlstore_export.h"

#include <QString>

class QDomDocument;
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
//
// It is also the one reader of XML from outside the program (project files,
// dragged items and kinds, templates): readDocument() gives the DOM that
// setContent gives, once the document was checked within the bounds.
class QVXMLSTORE_EXPORT QvXmlDomParser
{
public:
    // The bounds every document from outside is read with: the nesting the
    // store and every walk over a tree can follow without overflowing the
    // stack, elements far beyond any project, and the text that internal
    // entities may add, as much as the element bound lets elements add.
    static constexpr int documentDepth = 2048;
    static constexpr int documentElements = 1024 * 1024;
    static constexpr int documentExpansion = 1024 * 1024;
    // Entity declarations cost the parser itself more than linear time in
    // their number (it checks every entity against all others at each
    // declaration): documents may declare no more than this.
    static constexpr int documentDeclarations = 256;
    // The length the parser lets one entity's text expand to; beyond it the
    // parser refuses the document itself.
    static constexpr int entityCharacterLimit = 4096;
    // A parser with those bounds.
    static QvXmlDomParser forDocuments();

    // Reads the device from its current position to its end and keeps
    // nothing. On a refusal, message, line and column say why and where.
    bool check(QIODevice* device);
    // The same over a text already in memory, as setContent reads a QString.
    bool check(const QString& text);
    // The document's nodes below a new transparent root, or null on a
    // refusal. Elements get selfClosing from their parent, the root from
    // the argument. The caller owns the tree. Like every walk over a tree,
    // deleting it recurses: callers read within a depth bound (the bounds of
    // forDocuments()), as the store does.
    QvXmlStore_Node* read(QIODevice* device, bool selfClosing);
    // The document setContent reads from the device (from its current
    // position; it must be able to seek back there) or the text, checked
    // first within the bounds, so that setContent never meets a document
    // beyond them. On a refusal the document is empty.
    bool readDocument(QIODevice* device, QDomDocument* document);
    bool readDocument(const QString& text, QDomDocument* document);
    // The words for the bound the last reading broke ("elements nested
    // deeper than 2048 levels"), empty when it broke none.
    QString brokenBound() const;
    // The message as a line quotes it before its own ". line %2": without
    // the period some of the parser's messages end in.
    QString quotedMessage() const;

    QString message;
    int line = 0;
    int column = 0;

    // Bounds on the document as the parser reads it, internal entities
    // expanded (the elements of an entity's text count where it is used):
    // past the first element beyond one of them, the reading stops with a
    // refusal, and `broken` tells which bound it was (message, line and
    // column are then the parser's, not setContent's). The expansion is
    // the characters of the replacement texts the parser reads, counted at
    // each use of an entity, in the document and in its type declaration.
    // 0 leaves a bound open.
    int maximumElements = 0;
    int maximumDepth = 0;
    int maximumExpansion = 0;
    // Entity declarations (internal, external and unparsed, general and
    // parameter entities alike), counted as the parser reads them.
    int maximumDeclarations = 0;
    // `entity` is the parser's own refusal of one entity expanding beyond
    // entityCharacterLimit; entityName names it.
    enum class Bound { none, elements, depth, expansion, declarations, entity };
    QString entityName;
    Bound broken = Bound::none;

private:
    bool parse(QIODevice* device, QvXmlStore_Node* root);
    // Back to where a reading began, for the next one; false, with the
    // device's message, when the device cannot go back.
    bool seekBack(QIODevice* device, qint64 position);
};

#endif // QVXMLDOMPARSER_H
