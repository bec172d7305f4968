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
// the ones setContent gives for the same bytes, but for the entities of a
// document's type declaration: the parser's own checks of them cost time
// that grows with the square of a document, refuse sound documents and let
// overlong entities through. A document with an internal subset is read
// ahead (QvXmlDocumentType) and handed to the parser rewritten to mean the
// same without them; the reader holds its own bounds instead (below). So,
// unlike setContent, the reader refuses an entity that expands beyond
// entityCharacterLimit (or without end, referring to itself) wherever it is
// declared, and accepts a nested entity within it and any number of
// parameter entities within the bounds.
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
    // Entity declarations: far beyond any document this program reads, and
    // few enough that where the parser is left the entities (see
    // QvXmlDocumentType) its walk over all of them at each declaration
    // stays short.
    static constexpr int documentDeclarations = 256;
    // The length one internal entity's text may expand to, the entities it
    // refers to expanded; beyond it (or without end) every reading refuses
    // the document.
    static constexpr int entityCharacterLimit = 4096;
    // A parser with those bounds.
    static QvXmlDomParser forDocuments();

    // Reads the device from its current position to its end and keeps
    // nothing. On a refusal, message, line and column say why and where.
    // Every reading of a device reads its prolog ahead: the device must be
    // able to seek back to where it began (a file or a buffer).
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
    // position) or the text, checked first within the bounds, so that
    // setContent never meets a document beyond them. On a refusal the
    // document is empty.
    bool readDocument(QIODevice* device, QDomDocument* document);
    bool readDocument(const QString& text, QDomDocument* document);
    // The words for the bound the last reading broke ("elements nested
    // deeper than 2048 levels"), empty when it broke none. A reading that
    // breaks one gives them as its message too, with the position where it
    // stopped.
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
    // column are then the reader's, not setContent's). The expansion is
    // the characters of the entities' texts (each with the entities it
    // refers to expanded), counted at each use of an entity, in the document
    // and in its type declaration. 0 leaves a bound open.
    int maximumElements = 0;
    int maximumDepth = 0;
    int maximumExpansion = 0;
    // Entity declarations (internal, external and unparsed, general and
    // parameter entities alike), each name once, as the parser reads them.
    int maximumDeclarations = 0;
    // `entity` is the refusal of one entity expanding beyond
    // entityCharacterLimit; entityName names it (its first characters: a
    // line quotes it).
    enum class Bound { none, elements, depth, expansion, declarations, entity };
    QString entityName;
    Bound broken = Bound::none;

private:
    // What the parser reads of a device or a text: the document as it is,
    // or rewritten when its type declaration has an internal subset.
    struct Input;
    bool prepare(QIODevice* device, Input* input);
    bool prepare(const QString& text, Input* input);
    bool prepareText(const QString& text, int subset, Input* input);
    // Counting: the uses of entities are counted against the expansion
    // bound, which splits the text the parser reports: nothing is built.
    bool parse(Input& input, QvXmlStore_Node* root, bool counting);
    // Back to where a reading began, for the next one; false, with the
    // device's message, when the device cannot go back.
    bool seekBack(QIODevice* device, qint64 position);
};

#endif // QVXMLDOMPARSER_H
