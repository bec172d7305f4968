#include "QvXmlDocumentType.h"

#include <QHash>

#include <algorithm>

namespace {

using Bound = QvXmlDomParser::Bound;
using Segment = QvXmlDocumentType::Segment;

// The classes of name characters, as the parser tells them.
enum class NameChar { beginning, notBeginning, notName };

NameChar nameChar(QChar ch)
{
    const ushort code = ch.unicode();
    if (code < 128) {
        if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || code == '_' || code == ':')
            return NameChar::beginning;
        if ((code >= '0' && code <= '9') || code == '-' || code == '.')
            return NameChar::notBeginning;
        return NameChar::notName;
    }
    const QChar::Category category = ch.category();
    if ((category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other) || category == QChar::Number_Letter)
        return NameChar::beginning;
    if ((category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other)
        || (category >= QChar::Mark_NonSpacing && category <= QChar::Mark_Enclosing))
        return NameChar::notBeginning;
    return NameChar::notName;
}

bool isSpace(QChar ch)
{
    const ushort code = ch.unicode();
    return code == ' ' || code == '\t' || code == '\n' || code == '\r';
}

// The names the parser resolves itself, whatever a document declares.
bool isPredefined(QStringView name)
{
    if (name.size() < 2 || name.size() > 4)
        return false;
    return name == QLatin1String("amp") || name == QLatin1String("lt") || name == QLatin1String("gt")
           || name == QLatin1String("apos") || name == QLatin1String("quot");
}

// The index of the ";" that ends the reference at `at` (its "&") as the
// parser reads one, a character reference or a name; -1 where the parser
// refuses it.
int referenceEnd(const QString& text, int at)
{
    const int size = text.size();
    int i = at + 1;
    if (i < size && text.at(i) == QLatin1Char('#')) {
        ++i;
        int base = 10;
        if (i < size && text.at(i) == QLatin1Char('x')) {
            ++i;
            base = 16;
        }
        const auto isDigit = [base](QChar ch) {
            const ushort code = ch.unicode();
            return (code >= '0' && code <= '9')
                   || (base == 16 && ((code >= 'a' && code <= 'f') || (code >= 'A' && code <= 'F')));
        };
        const int digits = i;
        while (i < size && isDigit(text.at(i)))
            ++i;
        if (i == digits || i >= size || text.at(i) != QLatin1Char(';'))
            return -1;
        bool ok = false;
        QStringRef(&text, digits, i - digits).toUInt(&ok, base);
        return ok ? i : -1;
    }
    if (i >= size || nameChar(text.at(i)) != NameChar::beginning)
        return -1;
    for (++i; i < size && nameChar(text.at(i)) != NameChar::notName;)
        ++i;
    return i < size && text.at(i) == QLatin1Char(';') ? i : -1;
}

// An entity's text as the parser includes it in a literal.
QString quotesEscaped(const QString& text)
{
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\'')))
        return text;
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    escaped.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return escaped;
}

// A literal whose value, as the parser reads it, is exactly the text: the
// characters it would read as references, the closing quote and those that
// end its input written as character references.
QString literalOf(const QString& text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += QLatin1Char('"');
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '&':
            literal += QLatin1String("&#38;");
            break;
        case '%':
            literal += QLatin1String("&#37;");
            break;
        case '"':
            literal += QLatin1String("&#34;");
            break;
        case 0xFFFE:
            literal += QLatin1String("&#65534;");
            break;
        case 0xFFFF:
            literal += QLatin1String("&#65535;");
            break;
        default:
            literal += ch;
        }
    }
    literal += QLatin1Char('"');
    return literal;
}

// The position of the character at `index`, from 1, as the parser counts:
// a line ends at "\n", at "\r\n" and at a "\r" alone. Where the parser
// read an entity's text, it counts the text's last character in place of
// the reference's ";" (`entityEnds`, by index, with the characters that end
// a line).
void positionAt(const QString& text, const std::vector<QvXmlDocumentType::EntityEnd>& entityEnds, int index,
                int* line, int* column)
{
    int lines = 0;
    int columns = 0;
    const int end = std::min(index, int(text.size()));
    auto entityEnd = entityEnds.begin();
    for (int i = 0; i < end; ++i) {
        while (entityEnd != entityEnds.end() && entityEnd->index < i)
            ++entityEnd;
        const bool ended = entityEnd != entityEnds.end() && entityEnd->index == i;
        const ushort code = ended ? entityEnd->last.unicode() : text.at(i).unicode();
        if (code == '\n' || (code == '\r' && (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n')))) {
            ++lines;
            columns = 0;
        } else {
            ++columns;
        }
    }
    *line = lines + 1;
    *column = columns + 1 + (index - end);
}

// The index of the character at a position as positionAt() gives it; the
// end of the text past its last line.
int indexAt(const QString& text, int line, int column)
{
    int lines = 1;
    int columns = 1;
    for (int i = 0; i < text.size(); ++i) {
        if (lines == line && columns == column)
            return i;
        if (lines > line)
            return i;
        const ushort code = text.at(i).unicode();
        if (code == '\n' || (code == '\r' && (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n')))) {
            if (lines == line)
                return i; // a column past the end of the line
            ++lines;
            columns = 1;
        } else {
            ++columns;
        }
    }
    return text.size();
}

// The characters as the parser reads them: the document, with the text of
// parameter entities read where they are included. Like the parser's own, a
// frame stays on the stack until the character after its last is read.
class Stream
{
public:
    Stream(const QString& text, int start)
        : text(text)
        , position(start)
    {
        next();
    }

    void next()
    {
        while (!frames.empty()) {
            Frame& top = frames.back();
            if (top.position < top.text.size()) {
                current = top.text.at(top.position++);
                inFrame = true;
                readInFrame = true;
                return;
            }
            frames.pop_back();
        }
        // Back in the document: the parser counts the last character read
        // in place of the one it stands on.
        if (readInFrame && (current == QLatin1Char('\n') || current == QLatin1Char('\r')))
            entityEnds.push_back({cursor, current});
        readInFrame = false;
        inFrame = false;
        cursor = position;
        current = position < text.size() ? text.at(position) : QChar(0xFFFF);
        if (position < text.size())
            ++position;
    }

    // Reads on from the document's character at `index`, with no entity
    // being read: what lies between was read in one go.
    void skipTo(int index)
    {
        position = index;
        next();
    }
    // The document is being read, not an entity's text.
    bool inDocument() const { return !inFrame && frames.empty(); }

    // Both characters that end the parser's input end it here too.
    bool atEnd() const { return (current.unicode() | 1) == 0xFFFF; }
    void include(const QString& entityText, int entity) { frames.push_back({entityText, 0, entity}); }
    bool isOpen(int entity) const
    {
        return std::any_of(
            frames.begin(), frames.end(), [entity](const Frame& frame) { return frame.entity == entity; });
    }
    bool inEntity() const { return !frames.empty(); }
    QString pending() const
    {
        QString rest;
        for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
            rest += frame->text.midRef(frame->position);
        return rest;
    }

    QChar current;
    bool inFrame = false;
    // The document's character read last: where the parser stands.
    int cursor = 0;
    std::vector<QvXmlDocumentType::EntityEnd> entityEnds;

private:
    struct Frame
    {
        QString text;
        int position;
        int entity;
    };
    const QString& text;
    int position;
    std::vector<Frame> frames;
    bool readInFrame = false;
};

// The rewritten text, in pieces: each internal general entity's literal
// goes between two, once every entity is known.
class Output
{
public:
    struct Piece
    {
        QString text;
        std::vector<Segment> segments; // start within the piece
        int entity = -1;               // whose literal follows
        int source = 0;                // where its declaration began
    };

    void append(QChar ch, int source, bool copied)
    {
        Piece& piece = pieces.back();
        if (!piece.segments.empty()) {
            const Segment& last = piece.segments.back();
            if (last.copied == copied
                && (copied ? last.source + (piece.text.size() - last.start) == source : last.source == source)) {
                piece.text += ch;
                return;
            }
        }
        piece.segments.push_back({int(piece.text.size()), source, copied});
        piece.text += ch;
    }
    void appendCopy(const QString& text, int from, int to)
    {
        if (to <= from)
            return;
        Piece& piece = pieces.back();
        const bool follows = !piece.segments.empty() && piece.segments.back().copied
            && piece.segments.back().source + (piece.text.size() - piece.segments.back().start) == from;
        if (!follows)
            piece.segments.push_back({int(piece.text.size()), from, true});
        piece.text += text.midRef(from, to - from);
    }
    void appendWritten(const QString& written, int source)
    {
        if (written.isEmpty())
            return;
        Piece& piece = pieces.back();
        piece.segments.push_back({int(piece.text.size()), source, false});
        piece.text += written;
    }
    int mark() const { return pieces.back().text.size(); }
    void truncate(int size)
    {
        Piece& piece = pieces.back();
        piece.text.truncate(size);
        while (!piece.segments.empty() && piece.segments.back().start >= size)
            piece.segments.pop_back();
    }
    void literalFor(int entity, int source)
    {
        pieces.back().entity = entity;
        pieces.back().source = source;
        pieces.emplace_back();
    }

    std::vector<Piece> pieces = std::vector<Piece>(1);
};

// The scanner's state in content (an entity's text, or the document after
// its type declaration), where the text of an entity used in it is read on
// in the same state. It follows what the parser tells apart where a
// reference may stand; the rest is the parser's to judge.
struct Scan
{
    enum Mode : unsigned char {
        text,
        lessThan,
        bang,
        bangDash,
        cdataOpening,
        cdata,
        cdataBracket,
        cdataBrackets,
        comment,
        commentDash,
        commentDashes,
        instruction,
        instructionQuestion,
        endTag,
        startTag,
        attributeValue,
        other
    };
    Mode mode = text;
    QChar quote;
    int matched = 0;
    // The elements open, and whether the start tag read ends in "/".
    int depth = 0;
    bool empty = false;

    // Where a reference is one.
    bool readsReferences() const { return mode == text || mode == attributeValue; }

    void step(QChar ch)
    {
        static const QString cdataStart = QStringLiteral("[CDATA[");
        const ushort code = ch.unicode();
        switch (mode) {
        case text:
            if (code == '<')
                mode = lessThan;
            break;
        case lessThan:
            mode = code == '!' ? bang : code == '?' ? instruction : code == '/' ? endTag : startTag;
            empty = false;
            if (mode == startTag && code == '>')
                mode = text;
            break;
        case bang:
            if (code == '-') {
                mode = bangDash;
            } else if (code == '[') {
                mode = cdataOpening;
                matched = 1;
            } else {
                mode = code == '>' ? text : other;
            }
            break;
        case bangDash:
            mode = code == '-' ? comment : code == '>' ? text : other;
            break;
        case cdataOpening:
            if (ch == cdataStart.at(matched)) {
                if (++matched == cdataStart.size())
                    mode = cdata;
            } else {
                mode = code == '>' ? text : other;
            }
            break;
        case cdata:
            if (code == ']')
                mode = cdataBracket;
            break;
        case cdataBracket:
            mode = code == ']' ? cdataBrackets : cdata;
            break;
        case cdataBrackets:
            mode = code == '>' ? text : code == ']' ? cdataBrackets : cdata;
            break;
        case comment:
            if (code == '-')
                mode = commentDash;
            break;
        case commentDash:
            mode = code == '-' ? commentDashes : comment;
            break;
        case commentDashes:
            mode = code == '>' ? text : comment;
            break;
        case instruction:
            if (code == '?')
                mode = instructionQuestion;
            break;
        case instructionQuestion:
            mode = code == '>' ? text : code == '?' ? instructionQuestion : instruction;
            break;
        case endTag:
            if (code == '>') {
                mode = text;
                depth = std::max(0, depth - 1);
            }
            break;
        case other:
            if (code == '>')
                mode = text;
            break;
        case startTag:
            if (code == '"' || code == '\'') {
                mode = attributeValue;
                quote = ch;
                empty = false;
            } else if (code == '>') {
                mode = text;
                if (!empty)
                    ++depth;
            } else {
                empty = code == '/';
            }
            break;
        case attributeValue:
            if (ch == quote)
                mode = startTag;
            break;
        }
    }
};

// Reads the internal subset as the parser does (QXmlSimpleReader's
// parseDoctype and what it calls), and writes what the parser is to read.
class SubsetReader
{
public:
    SubsetReader(const QString& text, int start, int maximumDeclarations, qint64 maximumExpansion)
        : text(text)
        , stream(text, start)
        , maximumDeclarations(maximumDeclarations)
        , maximumExpansion(maximumExpansion)
    {
        // Mostly the document again.
        output.pieces.back().text.reserve(text.size());
        output.appendCopy(text, 0, start);
    }

    // False on a broken bound.
    bool read()
    {
        const Step step = readSubset();
        if (step == Step::refuse)
            return false;
        // Where the declaration ends as the parser reads it ("]", spaces,
        // ">", in the document), the internal general entities are left
        // out of it and their uses in the document replaced by their text:
        // the parser never registers one. Otherwise the parser refuses the
        // rest, or reads on in an entity's text: the entities are declared,
        // expanded, and the rest is handed on as it is.
        // The parser reads no "]]>" in content right after a reference (it
        // is back in the state of one that just began): an entity's text
        // put in place of a use follows an empty entity's, declared here.
        marker = QLatin1Char('&') + emptyEntityName() + QLatin1Char(';');
        if (step == Step::ok)
            output.appendWritten(QLatin1String("<!ENTITY ") + marker.mid(1, marker.size() - 2) + QLatin1String(" \"\">"),
                                 stream.cursor);
        const int end = step == Step::ok && stream.inDocument() ? declarationEnd(stream.cursor) : -1;
        if (end >= 0) {
            output.appendCopy(text, stream.cursor, end);
            declared = false;
        } else {
            handOn();
        }
        for (int i = 0; i < int(entities.size()); ++i) {
            const Entity& entity = entities[size_t(i)];
            if (!entity.parameter && entity.internal && !entity.predefined && !expand(i))
                return false;
        }
        return end < 0 || replaceUses(end);
    }

    const std::vector<QvXmlDocumentType::EntityEnd>& entityEnds() const { return stream.entityEnds; }

    // A name no entity of the document has, nor any reference in it.
    QString emptyEntityName() const
    {
        for (int n = 0;; ++n) {
            const QString name = QStringLiteral("qvEmpty") + QString::number(n);
            if (!names.contains(QStringView(name)) && !text.contains(QLatin1Char('&') + name + QLatin1Char(';')))
                return name;
        }
    }

    // Whether the rewritten text declares internal general entities.
    bool declaresEntities() const
    {
        return declared && std::any_of(entities.begin(), entities.end(), [](const Entity& entity) {
                   return !entity.parameter && entity.internal && !entity.predefined;
               });
    }

    // The rewritten text and its segments over the whole of it.
    void result(QString* rewritten, std::vector<Segment>* segments) const
    {
        rewritten->clear();
        segments->clear();
        for (const Output::Piece& piece : output.pieces) {
            const int offset = rewritten->size();
            for (const Segment& segment : piece.segments)
                segments->push_back({offset + segment.start, segment.source, segment.copied});
            *rewritten += piece.text;
            if (piece.entity >= 0 && declared) {
                const Entity& entity = entities[size_t(piece.entity)];
                segments->push_back({int(rewritten->size()), piece.source, false});
                *rewritten += QLatin1String("<!ENTITY ") + entity.name + QLatin1Char(' ')
                              + literalOf(entity.expanded) + QLatin1Char('>');
            }
        }
    }

    Bound broken = Bound::none;
    QString entityName;
    int cursor = 0;
    qint64 expansion = 0;

private:
    // The index after the ">" that ends the declaration at the "]" at
    // `at`, or -1.
    int declarationEnd(int at) const
    {
        int i = at + 1;
        while (i < text.size() && isSpace(text.at(i)))
            ++i;
        return i < text.size() && text.at(i) == QLatin1Char('>') ? i + 1 : -1;
    }

    // The rest of the document from `from`, each use of an internal general
    // entity where the parser reads one (in content inside the document
    // element, in an attribute value) replaced by the entity's text, its
    // quotes escaped in an attribute value, as the parser includes it. The
    // text is placed at the reference's ";", where the parser stands while
    // it reads an entity's text. The text the uses add is counted.
    bool replaceUses(int from)
    {
        Scan scan;
        bool endsInMarker = false; // the text written last
        int copiedFrom = from;
        const int size = text.size();
        for (int i = from; i < size; ++i) {
            const QChar ch = text.at(i);
            const bool readsReference
                = scan.mode == Scan::attributeValue || (scan.mode == Scan::text && scan.depth > 0);
            if (ch == QLatin1Char('&') && readsReference) {
                const int end = referenceEnd(text, i);
                if (end < 0)
                    break; // the parser refuses it, and reads nothing more
                const int referred = text.at(i + 1) == QLatin1Char('#')
                                         ? -1
                                         : internalGeneral(QStringView(text.constData() + i + 1, end - i - 1));
                if (referred >= 0) {
                    const Entity& entity = entities[size_t(referred)];
                    const QString& replacement = entity.expanded;
                    expansion += entity.length;
                    if (maximumExpansion > 0 && expansion > maximumExpansion) {
                        refuse(Bound::expansion, QString(), end);
                        return false;
                    }
                    const bool afterMarker = endsInMarker && copiedFrom == i;
                    output.appendCopy(text, copiedFrom, i);
                    const QChar last = replacement.isEmpty() ? QChar() : replacement.back();
                    if (last == QLatin1Char('\n') || last == QLatin1Char('\r'))
                        stream.entityEnds.push_back({end, last});
                    if (scan.mode == Scan::attributeValue) {
                        output.appendWritten(quotesEscaped(replacement), end);
                    } else {
                        // One use of the empty entity stands for any number
                        // in a row.
                        const bool leading = replacement.startsWith(marker);
                        output.appendWritten(afterMarker || leading ? replacement : marker + replacement, end);
                        endsInMarker = replacement.isEmpty() ? true : replacement.endsWith(marker);
                        for (const QChar included : replacement)
                            scan.step(included);
                    }
                    copiedFrom = end + 1;
                }
                // A reference the parser reads itself, as it is.
                i = end;
                continue;
            }
            scan.step(ch);
        }
        output.appendCopy(text, copiedFrom, size);
        return true;
    }

    // ok: read on; stop: the parser refuses here, in its words: the rest is
    // handed on as it is; refuse: a bound is broken.
    enum class Step { ok, stop, refuse };

    struct Entity
    {
        QString name;
        QString text; // the replacement text of an internal one
        bool parameter = false;
        bool internal = true;
        bool unparsed = false;
        bool predefined = false;
        int declaredAt = 0;
        // Of an internal general entity: its text with the entities it
        // refers to expanded, and the scanner's state after it.
        QString expanded;
        Scan end;
        enum { unread, reading, read } state = unread;
        // The characters of the text, without the empty entity's uses.
        int length = 0;
    };

    Step refuse(Bound bound, const QString& name = QString(), int at = -1)
    {
        broken = bound;
        entityName = QvXmlDocumentType::quotedName(name);
        cursor = at >= 0 ? at : stream.cursor;
        return Step::refuse;
    }

    void copy()
    {
        output.append(stream.current, stream.cursor, !stream.inFrame);
        stream.next();
    }

    void copySpaces()
    {
        while (!stream.atEnd() && isSpace(stream.current))
            copy();
    }

    // At least one space, as the parser requires after a keyword.
    bool requireSpaces()
    {
        if (stream.atEnd() || !isSpace(stream.current))
            return false;
        copySpaces();
        return true;
    }

    bool expect(const char* word)
    {
        for (const char* ch = word; *ch; ++ch) {
            if (stream.atEnd() || stream.current != QLatin1Char(*ch))
                return false;
            copy();
        }
        return true;
    }

    // A name as the parser reads one; false (nothing read but what was
    // copied) where it refuses.
    bool readName(QString* name)
    {
        if (stream.atEnd() || nameChar(stream.current) != NameChar::beginning)
            return false;
        name->clear();
        while (!stream.atEnd() && nameChar(stream.current) != NameChar::notName) {
            *name += stream.current;
            copy();
        }
        return true;
    }

    // Up to and with the first `end` outside quotes, when `quoted`: the
    // declarations and instructions the parser reads on its own.
    bool copyThrough(const QString& end, bool quoted)
    {
        QChar quote;
        QString last; // the characters read last, outside quotes
        while (!stream.atEnd()) {
            const QChar ch = stream.current;
            copy();
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
                continue;
            }
            if (quoted && (ch == QLatin1Char('"') || ch == QLatin1Char('\''))) {
                quote = ch;
                continue;
            }
            last += ch;
            if (last.size() > end.size())
                last.remove(0, 1);
            if (last == end)
                return true;
        }
        return false;
    }

    Step readSubset()
    {
        for (;;) {
            copySpaces();
            if (stream.atEnd())
                return Step::stop;
            const ushort code = stream.current.unicode();
            if (code == ']')
                return Step::ok; // the end of the subset
            const Step step = code == '%' ? parameterReference() : markupDeclaration();
            if (step != Step::ok)
                return step;
        }
    }

    // "%name;" between declarations: the entity's text, between spaces, is
    // read as declarations. The reference itself is left out: the parser
    // knows no internal parameter entity.
    Step parameterReference()
    {
        const int mark = output.mark();
        copy();
        QString name;
        if (!readName(&name))
            return Step::stop;
        const int index = internalParameter(name);
        if (index >= 0) {
            if (stream.isOpen(index))
                return refuse(Bound::entity, QLatin1Char('%') + name);
            const QString& entityText = entities[size_t(index)].text;
            expansion += entityText.size();
            if (maximumExpansion > 0 && expansion > maximumExpansion)
                return refuse(Bound::expansion);
            stream.include(QLatin1Char(' ') + entityText + QLatin1Char(' '), index);
        }
        if (stream.atEnd() || stream.current != QLatin1Char(';'))
            return Step::stop;
        copy();
        if (index >= 0)
            output.truncate(mark);
        return Step::ok;
    }

    Step markupDeclaration()
    {
        const int mark = output.mark();
        const int source = stream.cursor;
        if (!expect("<") || stream.atEnd())
            return Step::stop;
        if (stream.current == QLatin1Char('?'))
            return copyThrough(QStringLiteral("?>"), false) ? Step::ok : Step::stop;
        if (!expect("!") || stream.atEnd())
            return Step::stop;
        switch (stream.current.unicode()) {
        case '-':
            return expect("--") && copyThrough(QStringLiteral("-->"), false) ? Step::ok : Step::stop;
        case 'A':
        case 'N':
            return copyThrough(QStringLiteral(">"), true) ? Step::ok : Step::stop;
        case 'E':
            copy();
            if (!stream.atEnd() && stream.current == QLatin1Char('L'))
                return copyThrough(QStringLiteral(">"), true) ? Step::ok : Step::stop;
            return entityDeclaration(mark, source);
        default:
            return Step::stop;
        }
    }

    // The parser's order (parseEntityDecl): each declaration is registered
    // once its value or external identifier is read (an external general
    // entity without NDATA at its end), unless its name is known, of any
    // kind.
    Step entityDeclaration(int mark, int source)
    {
        if (!expect("NTITY") || !requireSpaces())
            return Step::stop;
        Entity entity;
        entity.declaredAt = source;
        if (!stream.atEnd() && stream.current == QLatin1Char('%')) {
            copy();
            if (!requireSpaces())
                return Step::stop;
            entity.parameter = true;
        }
        if (!readName(&entity.name) || !requireSpaces())
            return Step::stop;
        int registered = -1;
        Step step = Step::ok;
        if (stream.current == QLatin1Char('"') || stream.current == QLatin1Char('\'')) {
            step = entityValue(&entity.text);
            if (step != Step::ok)
                return step;
            entity.predefined = !entity.parameter && isPredefined(entity.name);
            step = enter(entity, &registered);
        } else {
            entity.internal = false;
            if (!externalId())
                return Step::stop;
            if (entity.parameter) {
                step = enter(entity, &registered);
            } else if (!stream.atEnd() && isSpace(stream.current)) {
                copySpaces();
                if (!stream.atEnd() && stream.current == QLatin1Char('N')) {
                    QString notation;
                    if (!expect("NDATA") || !requireSpaces() || !readName(&notation))
                        return Step::stop;
                    entity.unparsed = true;
                    step = enter(entity, &registered);
                }
            }
        }
        if (step != Step::ok)
            return step;
        copySpaces();
        if (stream.atEnd() || stream.current != QLatin1Char('>'))
            return Step::stop;
        copy();
        if (!entity.internal && !entity.parameter && !entity.unparsed) {
            step = enter(entity, &registered);
            if (step != Step::ok)
                return step;
        }
        return finishDeclaration(mark, source, registered);
    }

    Step finishDeclaration(int mark, int source, int registered)
    {
        if (registered < 0) {
            output.truncate(mark); // the parser would ignore it
            return Step::ok;
        }
        const Entity& entity = entities[size_t(registered)];
        if (!entity.internal)
            return Step::ok; // as it is
        output.truncate(mark);
        if (!entity.parameter && !entity.predefined)
            output.literalFor(registered, source);
        return Step::ok;
    }

    Step enter(const Entity& entity, int* registered)
    {
        *registered = -1;
        if (names.contains(QStringView(entity.name)))
            return Step::ok;
        if (maximumDeclarations > 0 && int(entities.size()) >= maximumDeclarations)
            return refuse(Bound::declarations);
        if (entity.parameter && entity.internal && entity.text.size() > QvXmlDomParser::entityCharacterLimit)
            return refuse(Bound::entity, QLatin1Char('%') + entity.name, entity.declaredAt);
        *registered = int(entities.size());
        entities.push_back(entity);
        names.insert(QStringView(entities.back().name), *registered);
        return Step::ok;
    }

    int internalParameter(QStringView name) const
    {
        const auto found = names.constFind(name);
        if (found == names.constEnd())
            return -1;
        const Entity& entity = entities[size_t(found.value())];
        return entity.parameter && entity.internal ? found.value() : -1;
    }

    // SYSTEM 'literal' or PUBLIC 'literal' 'literal' (parseExternalID). The
    // parser takes no quote of either kind in a public identifier.
    bool externalId()
    {
        const auto literal = [this](bool publicId) {
            if (stream.atEnd() || (stream.current != QLatin1Char('"') && stream.current != QLatin1Char('\'')))
                return false;
            const QChar quote = stream.current;
            copy();
            while (!stream.atEnd() && stream.current != quote) {
                if (publicId && (stream.current == QLatin1Char('"') || stream.current == QLatin1Char('\'')))
                    return false;
                copy();
            }
            if (stream.atEnd())
                return false;
            copy();
            return true;
        };
        if (!stream.atEnd() && stream.current == QLatin1Char('S'))
            return expect("SYSTEM") && requireSpaces() && literal(false);
        return expect("PUBLIC") && requireSpaces() && literal(true) && requireSpaces() && literal(false);
    }

    // The replacement text of a literal (parseEntityValue): character
    // references read, parameter entities included, general entity
    // references kept as they are.
    Step entityValue(QString* value)
    {
        const QChar quote = stream.current;
        copy();
        // A literal in the document holds at most its own length: room for
        // it at once, rather than copies of a growing value.
        if (stream.inDocument()) {
            const int end = text.indexOf(quote, stream.cursor);
            value->reserve((end < 0 ? text.size() : end) - stream.cursor);
        }
        for (;;) {
            if (stream.atEnd())
                return Step::stop;
            const QChar ch = stream.current;
            if (ch == quote) {
                copy();
                return Step::ok;
            }
            Step step = Step::ok;
            if (ch == QLatin1Char('&')) {
                step = referenceInValue(value);
            } else if (ch == QLatin1Char('%')) {
                step = parameterReferenceInValue();
            } else if (stream.inDocument()) {
                // A run of the document's plain characters, in one go: a
                // literal may hold megabytes.
                const int from = stream.cursor;
                int to = from + 1;
                while (to < text.size()) {
                    const ushort code = text.at(to).unicode();
                    if (code == '&' || code == '%' || text.at(to) == quote || (code | 1) == 0xFFFF)
                        break;
                    ++to;
                }
                value->append(text.midRef(from, to - from));
                output.appendCopy(text, from, to);
                stream.skipTo(to);
            } else {
                *value += ch;
                copy();
            }
            if (step != Step::ok)
                return step;
        }
    }

    Step referenceInValue(QString* value)
    {
        if (stream.inDocument()) {
            const Step step = referenceInDocumentValue(value);
            if (step != Step::stop)
                return step;
        }
        copy();
        if (stream.atEnd())
            return Step::stop;
        if (stream.current == QLatin1Char('#')) {
            copy();
            int base = 10;
            if (!stream.atEnd() && stream.current == QLatin1Char('x')) {
                copy();
                base = 16;
            }
            QString digits;
            const auto isDigit = [base](QChar ch) {
                const ushort code = ch.unicode();
                return (code >= '0' && code <= '9')
                       || (base == 16 && ((code >= 'a' && code <= 'f') || (code >= 'A' && code <= 'F')));
            };
            while (!stream.atEnd() && isDigit(stream.current)) {
                digits += stream.current;
                copy();
            }
            if (digits.isEmpty() || stream.atEnd() || stream.current != QLatin1Char(';'))
                return Step::stop;
            bool ok = false;
            const uint code = digits.toUInt(&ok, base);
            if (!ok)
                return Step::stop;
            *value += QChar(code); // as the parser takes it: the low 16 bits
            copy();
            return Step::ok;
        }
        QString name;
        if (!readName(&name) || stream.atEnd() || stream.current != QLatin1Char(';'))
            return Step::stop;
        const auto found = names.constFind(QStringView(name));
        if (!isPredefined(name) && found != names.constEnd()) {
            const Entity& entity = entities[size_t(found.value())];
            if (!entity.parameter && entity.unparsed)
                return Step::stop; // "unparsed entity reference in wrong context"
        }
        *value += QLatin1Char('&') + name + QLatin1Char(';');
        copy();
        return Step::ok;
    }

    // The same, read from the document in one go: a literal may hold a
    // million references. Stops, having read nothing, where the parser
    // refuses the reference: the slow way finds where.
    Step referenceInDocumentValue(QString* value)
    {
        const int from = stream.cursor; // the "&"
        const int end = referenceEnd(text, from);
        if (end < 0)
            return Step::stop;
        if (text.at(from + 1) == QLatin1Char('#')) {
            const bool hexadecimal = text.at(from + 2) == QLatin1Char('x');
            const int digits = from + (hexadecimal ? 3 : 2);
            *value += QChar(QStringRef(&text, digits, end - digits).toUInt(nullptr, hexadecimal ? 16 : 10));
        } else {
            const QStringView name(text.constData() + from + 1, end - from - 1);
            const auto found = names.constFind(name);
            if (!isPredefined(name) && found != names.constEnd()) {
                const Entity& entity = entities[size_t(found.value())];
                if (!entity.parameter && entity.unparsed)
                    return Step::stop;
            }
            value->append(text.midRef(from, end + 1 - from));
        }
        output.appendCopy(text, from, end + 1);
        stream.skipTo(end + 1);
        return Step::ok;
    }

    Step parameterReferenceInValue()
    {
        copy();
        QString name;
        if (!readName(&name))
            return Step::stop;
        const int index = internalParameter(name);
        if (index >= 0) {
            if (stream.isOpen(index))
                return refuse(Bound::entity, QLatin1Char('%') + name);
            stream.include(quotesEscaped(entities[size_t(index)].text), index);
        }
        if (stream.atEnd() || stream.current != QLatin1Char(';'))
            return Step::stop;
        copy();
        return Step::ok;
    }

    // What is left, as the parser is to read it: the rest of the entities
    // being read, then the rest of the document.
    void handOn()
    {
        while (stream.inFrame)
            copy();
        // The document's character at the cursor (or its end), and the text
        // of an entity included at it, which the parser reads after it.
        const int at = stream.cursor;
        if (stream.inEntity()) {
            output.appendCopy(text, at, std::min(at + 1, int(text.size())));
            const QString pending = stream.pending();
            for (const QChar ch : pending)
                output.append(ch, at, false);
            output.appendCopy(text, at + 1, text.size());
            return;
        }
        output.appendCopy(text, at, text.size());
    }

    // The entity's text, with every internal general entity it refers to
    // expanded as the parser includes it where it is used: in content, read
    // on in the same state; in an attribute value, its quotes escaped. Each
    // entity's expansion is made once; none may exceed the parser's bound.
    bool expand(int index)
    {
        Entity& entity = entities[size_t(index)];
        if (entity.state == Entity::read)
            return true;
        if (entity.state == Entity::reading) {
            refuse(Bound::entity, entity.name, entity.declaredAt); // it refers to itself: no end
            return false;
        }
        entity.state = Entity::reading;
        const QString entityText = entity.text;
        QString expanded;
        int length = 0;
        Scan scan;
        const int size = entityText.size();
        // Past a reference the parser refuses, it reads nothing more.
        bool refused = false;
        for (int i = 0; i < size; ++i) {
            const QChar ch = entityText.at(i);
            int referred = -1;
            int end = -1;
            if (ch == QLatin1Char('&') && scan.readsReferences() && !refused) {
                end = referenceEnd(entityText, i);
                refused = end < 0;
                if (end > 0 && entityText.at(i + 1) != QLatin1Char('#'))
                    referred = internalGeneral(QStringView(entityText.constData() + i + 1, end - i - 1));
            }
            if (referred < 0) {
                expanded += ch;
                ++length;
                scan.step(ch);
            } else {
                if (!expand(referred))
                    return false;
                const Entity& included = entities[size_t(referred)];
                if (scan.mode == Scan::attributeValue) {
                    expanded += quotesEscaped(included.expanded);
                } else {
                    // One use of the empty entity stands for any number in
                    // a row.
                    if (!expanded.endsWith(marker))
                        expanded += marker;
                    expanded += included.expanded.startsWith(marker) ? included.expanded.midRef(marker.size())
                                                                     : included.expanded.midRef(0);
                    scan = included.end;
                }
                length += included.length;
                i = end;
            }
            if (length > QvXmlDomParser::entityCharacterLimit) {
                const Entity& self = entities[size_t(index)];
                refuse(Bound::entity, self.name, self.declaredAt);
                return false;
            }
        }
        Entity& self = entities[size_t(index)];
        self.expanded = expanded;
        self.length = length;
        self.end = scan;
        self.state = Entity::read;
        return true;
    }

    int internalGeneral(QStringView name) const
    {
        if (isPredefined(name))
            return -1;
        const auto found = names.constFind(name);
        if (found == names.constEnd())
            return -1;
        const Entity& entity = entities[size_t(found.value())];
        return !entity.parameter && entity.internal ? found.value() : -1;
    }

    const QString& text;
    Stream stream;
    Output output;
    // The rewritten declaration keeps the internal general entities.
    bool declared = true;
    // A use of the empty entity.
    QString marker;
    const int maximumDeclarations;
    const qint64 maximumExpansion;
    std::vector<Entity> entities;
    // Of every kind, as the parser keeps them; each key views its entity's
    // name, so that a reference is looked up where it stands.
    QHash<QStringView, int> names;
};

} // namespace

QString QvXmlDocumentType::quotedName(const QString& name)
{
    constexpr int shown = 32;
    return name.size() <= shown ? name : name.left(shown) + QLatin1String("...");
}

int QvXmlDocumentType::Prolog::scan(const QString& text)
{
    // What the parser may read before a document type: spaces, processing
    // instructions (the XML declaration among them) and comments.
    enum State {
        between,
        lessThan,
        instruction,
        instructionQuestion,
        bang,
        bangDash,
        comment,
        commentDash,
        commentDashes,
        doctypeWord,
        doctype,
        doctypeQuoted,
        done
    };
    static const QString doctypeName = QStringLiteral("DOCTYPE");
    if (state == done)
        return noSubset;
    for (; position < text.size(); ++position) {
        const QChar ch = text.at(position);
        const ushort code = ch.unicode();
        switch (state) {
        case between:
            if (code == '<')
                state = lessThan;
            else if (!isSpace(ch))
                state = done;
            break;
        case lessThan:
            state = code == '?' ? instruction : code == '!' ? bang : done;
            break;
        case instruction:
            if (code == '?')
                state = instructionQuestion;
            break;
        case instructionQuestion:
            state = code == '>' ? between : code == '?' ? instructionQuestion : instruction;
            break;
        case bang:
            if (code == '-') {
                state = bangDash;
            } else if (code == 'D') {
                state = doctypeWord;
                matched = 1;
            } else {
                state = done;
            }
            break;
        case bangDash:
            state = code == '-' ? comment : done;
            break;
        case comment:
            if (code == '-')
                state = commentDash;
            break;
        case commentDash:
            state = code == '-' ? commentDashes : comment;
            break;
        case commentDashes:
            state = code == '>' ? between : code == '-' ? commentDashes : comment;
            break;
        case doctypeWord:
            if (ch != doctypeName.at(matched))
                state = done;
            else if (++matched == doctypeName.size())
                state = doctype;
            break;
        case doctype:
            if (code == '"' || code == '\'') {
                quote = ch;
                state = doctypeQuoted;
            } else if (code == '[') {
                state = done;
                return ++position;
            } else if (code == '>') {
                state = done;
            }
            break;
        case doctypeQuoted:
            if (ch == quote)
                state = doctype;
            break;
        }
        if (state == done)
            return noSubset;
    }
    return moreText;
}

bool QvXmlDocumentType::read(const QString& text, int start, int maximumDeclarations, qint64 maximumExpansion)
{
    original = text;
    rewritten.clear();
    segments.clear();
    entityEnds.clear();
    declaresEntities = false;
    broken = Bound::none;
    entityName.clear();
    line = 0;
    column = 0;
    SubsetReader reader(text, start, maximumDeclarations, maximumExpansion);
    const bool accepted = reader.read();
    expansion = reader.expansion;
    entityEnds = reader.entityEnds();
    if (!accepted) {
        broken = reader.broken;
        entityName = reader.entityName;
        positionAt(text, entityEnds, reader.cursor, &line, &column);
        return false;
    }
    reader.result(&rewritten, &segments);
    declaresEntities = reader.declaresEntities();
    return true;
}

void QvXmlDocumentType::mapPosition(int* line, int* column) const
{
    if (segments.empty())
        return;
    const int index = indexAt(rewritten, *line, *column);
    if (index >= rewritten.size()) {
        positionAt(original, entityEnds, original.size(), line, column); // both end there
        return;
    }
    const auto after = std::upper_bound(segments.begin(), segments.end(), index,
                                        [](int at, const Segment& segment) { return at < segment.start; });
    if (after == segments.begin())
        return;
    const Segment& segment = *(after - 1);
    const int source = segment.copied ? segment.source + (index - segment.start) : segment.source;
    positionAt(original, entityEnds, source, line, column);
}
