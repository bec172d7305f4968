#include "QvXmlReader_Item.h"

#include "QvXmlStore_Node.h"

#include <utility>
#include <vector>

// Names as XML writes them: namespace prefixes ("xsl:template") and letters
// beyond ASCII included, so that real files come out as element trees.
const QString QvXmlReader_Item::patternTagName =
    QStringLiteral("[_a-zA-Z:\\x{80}-\\x{FFFF}][a-zA-Z0-9._:\\x{80}-\\x{FFFF}-]*");
const QString QvXmlReader_Item::patternAttributeName = QvXmlReader_Item::patternTagName;
const QString QvXmlReader_Item::patternAttributeValue = QStringLiteral("(?:\"[^<\"]*?\"|'[^<']*?')");

namespace {

// The scanner below recognises exactly what the patterns above describe.
inline bool isSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n';
}

inline bool isNameStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

inline bool isNameChar(QChar c)
{
    const ushort u = c.unicode();
    return isNameStart(c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
}

// Names and whitespace repeat all through a document: the pool hands out one
// shared copy of each, which saves an allocation per tag, attribute and
// indentation, and the memory they would take.
class StringPool
{
public:
    static constexpr int maximumLength = 64;

    QString get(const QChar* data, int size)
    {
        if (size == 0)
            return QString();
        const QStringView key(data, size);
        if (slots.empty())
            slots.resize(1024);
        size_t index = qHash(key) & (slots.size() - 1);
        while (!slots[index].isNull()) {
            if (QStringView(slots[index]) == key)
                return slots[index];
            index = (index + 1) & (slots.size() - 1);
        }
        slots[index] = key.toString();
        const QString result = slots[index];
        if (++count * 2 > slots.size())
            grow();
        return result;
    }

private:
    void grow()
    {
        std::vector<QString> old(slots.size() * 2);
        old.swap(slots);
        for (QString& entry : old) {
            if (entry.isNull())
                continue;
            size_t index = qHash(QStringView(entry)) & (slots.size() - 1);
            while (!slots[index].isNull())
                index = (index + 1) & (slots.size() - 1);
            slots[index] = std::move(entry);
        }
    }

    std::vector<QString> slots; // open addressing, a power of two long
    size_t count = 0;
};

// A read-only view of the text being scanned.
struct Text
{
    const QString& string;
    const QChar* data;
    int size;
    StringPool* pool = nullptr;

    explicit Text(const QString& s, StringPool* pool = nullptr)
        : string(s)
        , data(s.constData())
        , size(s.size())
        , pool(pool)
    {
    }

    QString mid(int begin, int end) const { return string.mid(begin, end - begin); }
    // A name or a stretch of whitespace: shared through the pool when short.
    QString shared(int begin, int end) const
    {
        if (pool && end - begin <= StringPool::maximumLength)
            return pool->get(data + begin, end - begin);
        return mid(begin, end);
    }

    bool at(int pos, const char* literal) const
    {
        for (int i = 0; literal[i]; ++i) {
            if (pos + i >= size || data[pos + i] != QLatin1Char(literal[i]))
                return false;
        }
        return true;
    }

    int skipSpace(int pos) const
    {
        while (pos < size && isSpace(data[pos]))
            ++pos;
        return pos;
    }

    // End of the name that starts at pos, or -1 when none starts there.
    int skipName(int pos) const
    {
        if (pos >= size || !isNameStart(data[pos]))
            return -1;
        ++pos;
        while (pos < size && isNameChar(data[pos]))
            ++pos;
        return pos;
    }
};

// Finds a closing delimiter ("-->", "]]>", "?>") from a position on. Once a
// search has failed, every later one fails too; once it has found a place, a
// later search from before that place finds it again. So each delimiter is
// looked for in one forward sweep over the text, even when unclosed markup
// makes the scanner ask again and again.
class Finder
{
public:
    explicit Finder(const char* needle)
        : needle(QLatin1String(needle))
    {
    }

    int find(const QString& text, int from)
    {
        if (found != -2 && from >= searchedFrom && (found == -1 || found >= from))
            return found;
        searchedFrom = from;
        found = text.indexOf(needle, from);
        return found;
    }

private:
    QLatin1String needle;
    int found = -2;
    int searchedFrom = 0;
};

// Where the parts of one attribute stand in the text: the whitespace before
// its name, the name, "=", the opening quote and the closing one.
struct AttributeSpan
{
    int spaceBegin;
    int nameBegin;
    int nameEnd;
    int equal;
    int quote;
    int valueEnd;
};

// Start or self-closing tag at pos ("<" included): the end of the tag, or -1
// when the text there is not one. On success the item holds the tag and
// `attributes` the places of its attributes, in order.
int readStartTag(const Text& t, int pos, QvXmlReader_Item* item, std::vector<AttributeSpan>& attributes)
{
    attributes.clear();
    const int nameEnd = t.skipName(pos + 1);
    if (nameEnd < 0)
        return -1;
    int cursor = nameEnd;
    for (;;) {
        const int spaceBegin = cursor;
        cursor = t.skipSpace(cursor);
        if (cursor >= t.size)
            return -1;
        const QChar c = t.data[cursor];
        int end = -1;
        if (c == QLatin1Char('>')) {
            item->type = QvXmlReader_Item::Type_elementStart;
            end = cursor + 1;
        } else if (c == QLatin1Char('/') && t.at(cursor + 1, ">")) {
            item->type = QvXmlReader_Item::Type_elementSelfClosing;
            end = cursor + 2;
        }
        if (end >= 0) {
            item->name = t.shared(pos + 1, nameEnd);
            item->spaceBeforeClose = t.shared(spaceBegin, cursor);
            return end;
        }
        // An attribute: whitespace, name, "=", quoted value without "<".
        if (cursor == spaceBegin)
            return -1;
        const int attributeNameBegin = cursor;
        const int attributeNameEnd = t.skipName(cursor);
        if (attributeNameEnd < 0)
            return -1;
        const int equal = t.skipSpace(attributeNameEnd);
        if (equal >= t.size || t.data[equal] != QLatin1Char('='))
            return -1;
        const int quote = t.skipSpace(equal + 1);
        if (quote >= t.size || (t.data[quote] != QLatin1Char('"') && t.data[quote] != QLatin1Char('\'')))
            return -1;
        const QChar delimiter = t.data[quote];
        int valueEnd = quote + 1;
        while (valueEnd < t.size && t.data[valueEnd] != delimiter && t.data[valueEnd] != QLatin1Char('<'))
            ++valueEnd;
        if (valueEnd >= t.size || t.data[valueEnd] != delimiter)
            return -1;
        attributes.push_back({spaceBegin, attributeNameBegin, attributeNameEnd, equal, quote, valueEnd});
        cursor = valueEnd + 1;
    }
}

// The attribute item of a start tag.
QvXmlReader_Item* attributeItem(const Text& t, const AttributeSpan& span)
{
    auto* attribute = new QvXmlReader_Item();
    attribute->type = QvXmlReader_Item::Type_nodeAttribute;
    attribute->spaceBeforeName = t.shared(span.spaceBegin, span.nameBegin);
    attribute->name = t.shared(span.nameBegin, span.nameEnd);
    attribute->spaceBeforeEqual = t.shared(span.nameEnd, span.equal);
    attribute->spaceAfterEqual = t.shared(span.equal + 1, span.quote);
    attribute->delimiter = t.data[span.quote];
    attribute->text = t.mid(span.quote + 1, span.valueEnd);
    return attribute;
}

// End tag at pos: "</" name, optional whitespace, ">".
int readEndTag(const Text& t, int pos, QvXmlReader_Item* item)
{
    const int nameEnd = t.skipName(pos + 2);
    if (nameEnd < 0)
        return -1;
    const int close = t.skipSpace(nameEnd);
    if (close >= t.size || t.data[close] != QLatin1Char('>'))
        return -1;
    item->type = QvXmlReader_Item::Type_elementEnd;
    item->name = t.shared(pos + 2, nameEnd);
    item->spaceBeforeClose = t.shared(nameEnd, close);
    return close + 1;
}

// Processing instruction at pos: "<?" target, then "?>" or whitespace, the
// data and "?>". `close` is where the next "?>" stands.
int readProcessingInstruction(const Text& t, int pos, int close, QvXmlReader_Item* item)
{
    const int targetEnd = t.skipName(pos + 2);
    if (targetEnd < 0 || close < targetEnd)
        return -1;
    const int dataBegin = t.skipSpace(targetEnd);
    if (dataBegin == targetEnd && close != targetEnd)
        return -1; // the target runs straight into something that is not a name
    item->type = QvXmlReader_Item::Type_prossingInstruction;
    item->name = t.shared(pos + 2, targetEnd);
    // The whitespace after the target, as written: before the data, or
    // before "?>" when there is none.
    item->spaceBeforeClose = t.shared(targetEnd, dataBegin);
    if (dataBegin < close)
        item->text = t.mid(dataBegin, close);
    return close + 2;
}

// Skips a quoted literal that starts at pos; the position after it or -1.
int skipLiteral(const Text& t, int pos)
{
    const int end = t.string.indexOf(t.data[pos], pos + 1);
    return end < 0 ? -1 : end + 1;
}

// Document type declaration at pos, internal subset included: its literals
// may hold ">" or "]", its comments and processing instructions anything.
int readDoctype(const Text& t, int pos, QvXmlReader_Item* item)
{
    const int bodyBegin = pos + 9; // after "<!DOCTYPE"
    int cursor = bodyBegin;
    bool inSubset = false;
    while (cursor >= 0 && cursor < t.size) {
        const QChar c = t.data[cursor];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            cursor = skipLiteral(t, cursor);
        } else if (inSubset && t.at(cursor, "<!--")) {
            const int end = t.string.indexOf(QLatin1String("-->"), cursor + 4);
            cursor = end < 0 ? -1 : end + 3;
        } else if (inSubset && t.at(cursor, "<?")) {
            const int end = t.string.indexOf(QLatin1String("?>"), cursor + 2);
            cursor = end < 0 ? -1 : end + 2;
        } else if (c == QLatin1Char('[') && !inSubset) {
            inSubset = true;
            ++cursor;
        } else if (c == QLatin1Char(']') && inSubset) {
            inSubset = false;
            ++cursor;
        } else if (c == QLatin1Char('>') && !inSubset) {
            item->type = QvXmlReader_Item::Type_doctype;
            item->text = t.mid(bodyBegin, cursor);
            return cursor + 1;
        } else {
            ++cursor;
        }
    }
    return -1;
}

bool isWhitespaceOnly(const QChar* data, int size)
{
    for (int i = 0; i < size; ++i) {
        if (!isSpace(data[i]))
            return false;
    }
    return true;
}

bool isWhitespaceOnly(const QString& text)
{
    return isWhitespaceOnly(text.constData(), text.size());
}

QvXmlReader_Item* rawItem(const QString& text)
{
    auto* item = new QvXmlReader_Item();
    item->type = QvXmlReader_Item::Type_raw;
    item->text = text;
    return item;
}

// The text between two tokens; indentation, which repeats, through the pool.
QvXmlReader_Item* rawItem(const Text& t, int begin, int end)
{
    if (isWhitespaceOnly(t.data + begin, end - begin))
        return rawItem(t.shared(begin, end));
    return rawItem(t.mid(begin, end));
}

// One forward scan over a text: at every "<" the construct that starts there
// is read whole, so markup inside comments, CDATA sections, processing
// instructions and the document type is never taken for tags, and tokens come
// out in order. A "<" that starts nothing the scanner recognises stays in the
// text around it and is written back as is. The sink gets the text between
// tokens (sink.text) and each token (sink.token), read into one item that is
// reused, so that the scan itself allocates nothing per token.
template <typename Sink>
void scanTokens(const QString& source, Sink& sink)
{
    StringPool pool;
    const Text t(source, &pool);
    Finder cdataEnd("]]>");
    Finder commentEnd("-->");
    Finder instructionEnd("?>");
    QvXmlReader_Item token;
    std::vector<AttributeSpan> attributes;
    auto clear = [&token, &attributes] {
        token.type = QvXmlReader_Item::Type_nodeRoot;
        token.text = QString();
        token.name = QString();
        token.spaceBeforeClose = QString();
        attributes.clear();
    };
    int textBegin = 0;
    int pos = 0;
    while ((pos = source.indexOf(QLatin1Char('<'), pos)) >= 0) {
        int end = -1;
        if (t.at(pos, "<![CDATA[")) {
            const int close = cdataEnd.find(source, pos + 9);
            if (close >= 0) {
                token.type = QvXmlReader_Item::Type_cdata;
                token.text = t.mid(pos + 9, close);
                end = close + 3;
            }
        } else if (t.at(pos, "<!--")) {
            const int close = commentEnd.find(source, pos + 4);
            if (close >= 0) {
                token.type = QvXmlReader_Item::Type_comment;
                token.text = t.mid(pos + 4, close);
                end = close + 3;
            }
        } else if (t.at(pos, "<!DOCTYPE")) {
            end = readDoctype(t, pos, &token);
        } else if (t.at(pos, "<!ENTITY")) {
            const int close = source.indexOf(QLatin1Char('>'), pos + 8);
            if (close >= 0) {
                token.type = QvXmlReader_Item::Type_entity;
                token.text = t.mid(pos + 8, close);
                end = close + 1;
            }
        } else if (t.at(pos, "<?")) {
            const int close = instructionEnd.find(source, pos + 2);
            if (close >= 0)
                end = readProcessingInstruction(t, pos, close, &token);
        } else if (t.at(pos, "</")) {
            end = readEndTag(t, pos, &token);
        } else {
            end = readStartTag(t, pos, &token, attributes);
        }
        if (end < 0) {
            clear();
            ++pos;
            continue;
        }
        if (pos > textBegin)
            sink.text(t, textBegin, pos);
        sink.token(t, token, attributes);
        clear();
        pos = textBegin = end;
    }
    if (textBegin < source.size())
        sink.text(t, textBegin, source.size());
}

// Tokens as items, for the stages that follow (buildTree, findElementText,
// getXml).
struct ItemSink
{
    QList<QvXmlReader_Item*>& tokens;

    void text(const Text& t, int begin, int end) { tokens.append(rawItem(t, begin, end)); }

    void token(const Text& t, QvXmlReader_Item& token, const std::vector<AttributeSpan>& attributes)
    {
        auto* item = new QvXmlReader_Item();
        item->type = token.type;
        item->text = std::move(token.text);
        item->name = std::move(token.name);
        item->spaceBeforeClose = std::move(token.spaceBeforeClose);
        item->children.reserve(int(attributes.size()));
        for (const AttributeSpan& span : attributes)
            item->children.append(attributeItem(t, span));
        tokens.append(item);
    }
};

// Builds the node tree straight from the tokens, as the items would convert
// after buildTree, findElementText and getXml: the same nodes, fields and
// sharing rules, without an item per token. Open elements are kept on a
// stack; an end tag closes the innermost open element of its name (elements
// opened inside it and left open end there), one that closes nothing is
// kept as text, and elements left open take the rest.
class TreeSink
{
public:
    explicit TreeSink(bool dropWhitespace)
        : dropWhitespace(dropWhitespace)
    {
        root = newNode(QvXmlStore_Node::Type_element);
        open.push_back(root);
    }

    QvXmlStore_Node* take() { return root; }

    void text(const Text& t, int begin, int end)
    {
        if (isWhitespaceOnly(t.data + begin, end - begin)) {
            if (!dropWhitespace)
                append(newNode(QvXmlStore_Node::Type_indent, t.shared(begin, end)));
        } else {
            append(newNode(QvXmlStore_Node::Type_text, t.mid(begin, end)));
        }
    }

    void token(const Text& t, QvXmlReader_Item& token, const std::vector<AttributeSpan>& attributes)
    {
        using Node = QvXmlStore_Node;
        switch (token.type) {
        case QvXmlReader_Item::Type_elementStart:
        case QvXmlReader_Item::Type_elementSelfClosing: {
            Node* element = newNode(Node::Type_element);
            element->name = std::move(token.name);
            element->selfClosing = token.type == QvXmlReader_Item::Type_elementSelfClosing;
            element->spaceBeforeClose = std::move(token.spaceBeforeClose);
            element->attributes.reserve(int(attributes.size()));
            for (const AttributeSpan& span : attributes)
                element->attributes.append(newAttribute(t, span));
            append(element);
            if (!element->selfClosing)
                open.push_back(element);
            break;
        }
        case QvXmlReader_Item::Type_elementEnd: {
            size_t match = open.size();
            while (--match > 0 && open[match]->name != token.name) {
            }
            if (match == 0) {
                append(newNode(Node::Type_text, QLatin1String("</") + token.name + token.spaceBeforeClose
                                                    + QLatin1Char('>')));
            } else {
                open[match]->spaceBeforeEndTagClose = std::move(token.spaceBeforeClose);
                open.resize(match);
            }
            break;
        }
        case QvXmlReader_Item::Type_cdata:
            append(newNode(Node::Type_cdata, std::move(token.text)));
            break;
        case QvXmlReader_Item::Type_comment:
            append(newNode(Node::Type_comment, std::move(token.text)));
            break;
        case QvXmlReader_Item::Type_entity:
            append(newNode(Node::Type_entity, std::move(token.text)));
            break;
        case QvXmlReader_Item::Type_doctype:
            append(newNode(Node::Type_doctype, std::move(token.text)));
            break;
        case QvXmlReader_Item::Type_prossingInstruction: {
            Node* instruction = newNode(Node::Type_processingInstruction, std::move(token.text));
            instruction->name = std::move(token.name);
            instruction->spaceBeforeClose = std::move(token.spaceBeforeClose);
            append(instruction);
            break;
        }
        default:
            break;
        }
    }

private:
    // Every node read raw keeps its value as read (rawText), as getXml does.
    static QvXmlStore_Node* newNode(QvXmlStore_Node::Type type, QString value = QString())
    {
        auto* node = new QvXmlStore_Node(QString(), type, false);
        node->rawValue = true;
        node->value = std::move(value);
        node->rawText = node->value;
        return node;
    }

    static QvXmlStore_Attribute* newAttribute(const Text& t, const AttributeSpan& span)
    {
        auto* attribute = new QvXmlStore_Attribute(t.shared(span.nameBegin, span.nameEnd));
        attribute->value = t.mid(span.quote + 1, span.valueEnd);
        attribute->delimiter = t.data[span.quote];
        attribute->spaceBeforeEqual = t.shared(span.nameEnd, span.equal);
        attribute->spaceAfterEqual = t.shared(span.equal + 1, span.quote);
        attribute->spaceBeforeName = t.shared(span.spaceBegin, span.nameBegin);
        attribute->rawValue = true;
        attribute->rawText = attribute->value;
        return attribute;
    }

    void append(QvXmlStore_Node* node) { open.back()->addNode(node); }

    bool dropWhitespace;
    QvXmlStore_Node* root = nullptr;
    std::vector<QvXmlStore_Node*> open; // the root, then the open elements
};

} // namespace

QvXmlReader_Item::QvXmlReader_Item() = default;

QvXmlReader_Item::QvXmlReader_Item(const QString& wholeText, bool dropWhitespace)
{
    children.append(rawItem(wholeText));
    split(dropWhitespace);
}

QvXmlReader_Item::~QvXmlReader_Item()
{
    qDeleteAll(children);
}

void QvXmlReader_Item::tokenize(const QString& source, QList<QvXmlReader_Item*>& tokens) const
{
    ItemSink sink{tokens};
    scanTokens(source, sink);
}

QvXmlStore_Node* QvXmlReader_Item::readTree(const QString& text, bool dropWhitespace)
{
    TreeSink sink(dropWhitespace);
    scanTokens(text, sink);
    return sink.take();
}

void QvXmlReader_Item::split(bool dropWhitespace)
{
    QList<QvXmlReader_Item*> tokens;
    for (QvXmlReader_Item* child : qAsConst(children)) {
        if (child->type == Type_raw) {
            tokenize(child->text, tokens);
            delete child;
        } else {
            tokens.append(child);
        }
    }
    children.swap(tokens);
    buildTree();
    findElementText(dropWhitespace);
}

bool QvXmlReader_Item::searchAttribute(const QString& tag, Type tagType)
{
    if (tagType != Type_elementStart && tagType != Type_elementSelfClosing)
        return false;
    QvXmlReader_Item parsed;
    const Text t(tag);
    std::vector<AttributeSpan> attributes;
    if (!t.at(0, "<") || readStartTag(t, 0, &parsed, attributes) != tag.size() || parsed.type != tagType)
        return false;
    type = parsed.type;
    name = parsed.name;
    spaceBeforeClose = parsed.spaceBeforeClose;
    for (const AttributeSpan& span : attributes)
        children.append(attributeItem(t, span));
    return true;
}

bool QvXmlReader_Item::extractEndName(const QString& tag)
{
    QvXmlReader_Item parsed;
    const Text t(tag);
    if (!t.at(0, "</") || readEndTag(t, 0, &parsed) != tag.size())
        return false;
    type = parsed.type;
    name = parsed.name;
    spaceBeforeClose = parsed.spaceBeforeClose;
    return true;
}

bool QvXmlReader_Item::extractProcessingInstruction(const QString& tag)
{
    QvXmlReader_Item parsed;
    const Text t(tag);
    const int close = tag.size() - 2;
    if (!t.at(0, "<?") || close < 2 || !t.at(close, "?>") || tag.indexOf(QLatin1String("?>"), 2) != close
        || readProcessingInstruction(t, 0, close, &parsed) != tag.size())
        return false;
    type = parsed.type;
    name = parsed.name;
    text = parsed.text;
    spaceBeforeClose = parsed.spaceBeforeClose;
    return true;
}

// Pairs tags with a stack of open elements: one pass, each item moved once.
// An end tag closes the innermost open element of its name (elements opened
// inside it and left open end there); one that closes nothing goes back to
// being text, so it is still written. Elements left open take the rest.
void QvXmlReader_Item::buildTree()
{
    if (type != Type_nodeRoot && type != Type_nodeElement)
        return;
    QList<QvXmlReader_Item*> items;
    items.swap(children);
    std::vector<QvXmlReader_Item*> open{this};
    for (QvXmlReader_Item* item : qAsConst(items)) {
        if (item->placed) {
            open.back()->children.append(item);
            continue;
        }
        item->placed = true;
        if (item->type == Type_elementStart || item->type == Type_elementSelfClosing) {
            auto* element = new QvXmlReader_Item();
            element->type = Type_nodeElement;
            element->placed = true;
            element->name = item->name;
            element->selfClosing = item->type == Type_elementSelfClosing;
            element->children.append(item);
            open.back()->children.append(element);
            if (!element->selfClosing)
                open.push_back(element);
        } else if (item->type == Type_elementEnd) {
            size_t match = open.size();
            while (--match > 0 && open[match]->name != item->name) {
            }
            if (match == 0) {
                item->type = Type_raw;
                item->text = QLatin1String("</") + item->name + item->spaceBeforeClose + QLatin1Char('>');
                open.back()->children.append(item);
            } else {
                open[match]->children.append(item);
                open.resize(match);
            }
        } else {
            open.back()->children.append(item);
        }
    }
}

void QvXmlReader_Item::findElementText(bool dropWhitespace)
{
    QList<QvXmlReader_Item*> kept;
    kept.reserve(children.size());
    for (QvXmlReader_Item* child : qAsConst(children)) {
        if (child->type == Type_raw) {
            if (child->text.isEmpty() || (dropWhitespace && isWhitespaceOnly(child->text))) {
                delete child;
                continue;
            }
            child->type = isWhitespaceOnly(child->text) ? Type_indent : Type_elementText;
        } else if (child->type == Type_nodeRoot || child->type == Type_nodeElement) {
            child->findElementText(dropWhitespace);
        }
        kept.append(child);
    }
    children.swap(kept);
}

QvXmlStore_Node* QvXmlReader_Item::getXml() const
{
    auto* node = new QvXmlStore_Node(QString(), QvXmlStore_Node::Type_undefined, false);
    node->rawValue = true;
    switch (type) {
    case Type_nodeRoot:
    case Type_nodeElement:
        node->type = QvXmlStore_Node::Type_element;
        for (const QvXmlReader_Item* child : children) {
            switch (child->type) {
            case Type_elementStart:
            case Type_elementSelfClosing:
                node->name = child->name;
                node->selfClosing = selfClosing;
                node->spaceBeforeClose = child->spaceBeforeClose;
                node->attributes.reserve(child->children.size());
                for (const QvXmlReader_Item* attributeItem : child->children) {
                    auto* attribute = new QvXmlStore_Attribute(attributeItem->name);
                    attribute->value = attributeItem->text;
                    attribute->delimiter = attributeItem->delimiter;
                    attribute->spaceBeforeEqual = attributeItem->spaceBeforeEqual;
                    attribute->spaceAfterEqual = attributeItem->spaceAfterEqual;
                    attribute->spaceBeforeName = attributeItem->spaceBeforeName;
                    attribute->rawValue = true;
                    attribute->rawText = attribute->value;
                    node->attributes.append(attribute);
                }
                break;
            case Type_elementEnd:
                node->spaceBeforeEndTagClose = child->spaceBeforeClose;
                break;
            case Type_cdata:
            case Type_comment:
            case Type_prossingInstruction:
            case Type_entity:
            case Type_doctype:
            case Type_indent:
            case Type_elementText:
            case Type_nodeElement:
                node->addNode(child->getXml());
                break;
            default:
                break;
            }
        }
        break;
    case Type_elementText:
        node->type = QvXmlStore_Node::Type_text;
        node->value = text;
        break;
    case Type_doctype:
        node->type = QvXmlStore_Node::Type_doctype;
        node->value = text;
        break;
    case Type_cdata:
        node->type = QvXmlStore_Node::Type_cdata;
        node->value = text;
        break;
    case Type_comment:
        node->type = QvXmlStore_Node::Type_comment;
        node->value = text;
        break;
    case Type_entity:
        node->type = QvXmlStore_Node::Type_entity;
        node->value = text;
        break;
    case Type_indent:
        node->type = QvXmlStore_Node::Type_indent;
        node->value = text;
        break;
    case Type_prossingInstruction:
        node->type = QvXmlStore_Node::Type_processingInstruction;
        node->name = name;
        node->value = text;
        node->spaceBeforeClose = spaceBeforeClose;
        break;
    default:
        break;
    }
    node->rawText = node->value;
    return node;
}

void QvXmlReader_Item::debugPrint(const QString& indent) const
{
    // A walk for stepping through in a debugger; it writes nothing.
    for (const QvXmlReader_Item* child : children)
        child->debugPrint(indent + QLatin1String("  "));
}
