#ifndef QVXMLDOCUMENTTYPE_H
#define QVXMLDOCUMENTTYPE_H

#include "QvXmlDomParser.h"

#include <QString>

#include <vector>

// The internal subset of a document's type declaration, read before the XML
// parser reads the document, and handed to the parser rewritten so that the
// parser's own entity checks never come into play: they cost time that grows
// with the square of an entity's references and the number of entities,
// count a nested entity's text twice, check an entity only when another is
// declared after it, and refuse a third parameter entity as "recursion". Here
// the bounds of the reader are held instead, each counted once, in time about
// linear in the document:
//   - entity declarations (internal, external and unparsed, general and
//     parameter), each name counted once, as the parser registers it;
//   - the text of each internal entity, expanded (general entities with the
//     entities they refer to), up to QvXmlDomParser::entityCharacterLimit;
//     one that refers to itself expands without end and is refused as well;
//   - the text entities add where they are used, towards the bound on all
//     expanded text.
// The rewritten document means the same to the parser: every parameter
// entity is expanded where the subset uses it, the internal general entities
// are left out of the subset, and each of their uses in the document is
// replaced by the entity's text, expanded as the parser would include it
// (the entities it refers to read on in the same state, quotes escaped in an
// attribute value), so the parser reads the same characters; where the
// parser reads content, an empty entity of the rewriting's own stands before
// each such text, so that the parser is in the state it would be in after
// a reference (it reads no "]]>" there). Declarations
// the parser keeps (external and unparsed entities, notations, comments and
// instructions) are copied as they are, and the parser's positions are
// mapped back to the document's: a position in an entity's text is the
// reference's, as the parser gives it.
//
// Where the subset is not what the parser accepts, the rewriting stops and
// the rest is handed on as it is, so that the parser refuses it in its own
// words and at its own position; the internal general entities are then
// declared, each with its text already expanded.
class QvXmlDocumentType
{
public:
    static constexpr int noSubset = -1;
    static constexpr int moreText = -2;
    // Finds where the internal subset of a document's type begins, in a
    // text that may come in pieces: each scan() reads on where the last
    // one stopped, over the same text grown.
    class Prolog
    {
    public:
        // The index of the character after the subset's '[', noSubset when
        // the prolog ends without one, moreText when the text ends before
        // that is known.
        int scan(const QString& text);

    private:
        int position = 0;
        int state = 0;
        int matched = 0;
        QChar quote;
    };

    // Reads the internal subset that begins at `start` in the text, within
    // the bounds (0 leaves one open). True with `rewritten` the text for the
    // parser; false when a bound is broken: `broken` tells which, entityName
    // names the entity of Bound::entity (shortened), line and column where
    // the reading stopped, counted as the parser counts them.
    bool read(const QString& text, int start, int maximumDeclarations, qint64 maximumExpansion);

    // A name as a line may quote it: its first characters (a document may
    // bring a name of a million).
    static QString quotedName(const QString& name);

    // A position the parser gives in the rewritten text (line and column
    // from 1), as the same position in the document.
    void mapPosition(int* line, int* column) const;

    QString rewritten;
    // The characters entities add: parameter entities in the type
    // declaration, and the uses the rewriting replaced.
    qint64 expansion = 0;
    // The rewritten text still declares internal general entities (where
    // the parser refuses the rest or reads on in an entity's text): their
    // uses are the parser's to expand, and to count.
    bool declaresEntities = false;
    QvXmlDomParser::Bound broken = QvXmlDomParser::Bound::none;
    QString entityName;
    int line = 0;
    int column = 0;

    // A piece of the rewritten text and where it comes from: copied from
    // the document from `source` on, or (not `copied`) written here, and
    // placed at `source`.
    struct Segment
    {
        int start = 0;
        int source = 0;
        bool copied = true;
    };

    // Where the parser, back from reading an entity's text, counts the
    // text's last character (one that ends a line) in place of the
    // reference's ";" at `index`: its positions after it are a line on.
    struct EntityEnd
    {
        int index;
        QChar last;
    };

private:
    QString original;
    std::vector<Segment> segments; // by start, over the whole rewritten text
    std::vector<EntityEnd> entityEnds; // by index
};

#endif // QVXMLDOCUMENTTYPE_H
