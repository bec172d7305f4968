#include "QvXmlStore_Node.h"

#include "QvXmlDomParser.h"
#include "QvXmlStore_Slab.h"

#include <QDomDocument>
#include <QIODevice>
#include <QDomNamedNodeMap>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The serialiser writes into one of two sinks: UTF-16 for toString, UTF-8
// for saving. Both write through a raw cursor into a buffer that grows by
// doubling, because a document is written in many small pieces.
class Utf16Sink
{
public:
    void append(const QChar* data, int size)
    {
        reserve(size);
        std::memcpy(cursor, data, size_t(size) * sizeof(QChar));
        cursor += size;
    }
    void append(const QString& text) { append(text.constData(), text.size()); }
    void append(const char* ascii, int size)
    {
        reserve(size);
        for (int i = 0; i < size; ++i)
            *cursor++ = QLatin1Char(ascii[i]);
    }
    void appendBlanks(int count)
    {
        reserve(count);
        for (int i = 0; i < count; ++i)
            *cursor++ = QLatin1Char(' ');
    }
    QString take()
    {
        buffer.resize(used());
        return std::move(buffer);
    }

    // Text carries no encoding: its XML declaration is written as it is.
    static constexpr const QvXmlStore_Node* declaration = nullptr;

private:
    int used() const { return cursor ? int(cursor - buffer.constData()) : 0; }
    void reserve(int size)
    {
        if (end - cursor >= size)
            return;
        const int length = used();
        buffer.resize(qMax(2 * buffer.size(), length + size + 1024));
        cursor = buffer.data() + length;
        end = buffer.data() + buffer.size();
    }

    QString buffer;
    QChar* cursor = nullptr;
    QChar* end = nullptr;
};

// Encodes as QString::toUtf8 does, a lone surrogate included ("?"), and
// hands the bytes to the device whenever a chunk is full.
class Utf8Sink
{
public:
    explicit Utf8Sink(QIODevice& device)
        : device(device)
    {
        buffer.resize(chunkSize + 1024);
        cursor = buffer.data();
        end = cursor + buffer.size();
    }

    void append(const QChar* data, int size)
    {
        // In pieces that fit a chunk once encoded, never splitting a
        // surrogate pair, so the buffer keeps its size.
        while (size > 0) {
            int piece = qMin(size, chunkSize / 3);
            if (piece < size && data[piece - 1].isHighSurrogate())
                ++piece;
            encode(data, piece);
            data += piece;
            size -= piece;
        }
    }
    void append(const QString& text) { append(text.constData(), text.size()); }
    void append(const char* ascii, int size)
    {
        reserve(size);
        std::memcpy(cursor, ascii, size_t(size));
        cursor += size;
    }
    void appendBlanks(int count)
    {
        while (count > 0) {
            const int piece = qMin(count, chunkSize);
            reserve(piece);
            std::memset(cursor, ' ', size_t(piece));
            cursor += piece;
            count -= piece;
        }
    }
    // Writes what is left; true when the device took every byte.
    bool finish()
    {
        flush();
        return ok;
    }

    // The document's XML declaration, written as naming UTF-8 whatever
    // encoding it named when it was read.
    const QvXmlStore_Node* declaration = nullptr;

private:
    static constexpr int chunkSize = 64 * 1024;

    void encode(const QChar* data, int size)
    {
        reserve(3 * size);
        for (int i = 0; i < size; ++i) {
            const ushort u = data[i].unicode();
            if (u < 0x80) {
                *cursor++ = char(u);
            } else if (u < 0x800) {
                *cursor++ = char(0xc0 | (u >> 6));
                *cursor++ = char(0x80 | (u & 0x3f));
            } else if (!QChar::isSurrogate(u)) {
                *cursor++ = char(0xe0 | (u >> 12));
                *cursor++ = char(0x80 | ((u >> 6) & 0x3f));
                *cursor++ = char(0x80 | (u & 0x3f));
            } else if (QChar::isHighSurrogate(u) && i + 1 < size && data[i + 1].isLowSurrogate()) {
                const uint code = QChar::surrogateToUcs4(u, data[++i].unicode());
                *cursor++ = char(0xf0 | (code >> 18));
                *cursor++ = char(0x80 | ((code >> 12) & 0x3f));
                *cursor++ = char(0x80 | ((code >> 6) & 0x3f));
                *cursor++ = char(0x80 | (code & 0x3f));
            } else {
                *cursor++ = '?';
            }
        }
    }
    int used() const { return int(cursor - buffer.constData()); }
    void flush()
    {
        const int length = used();
        if (ok && length > 0)
            ok = device.write(buffer.constData(), length) == length;
        cursor = buffer.data();
    }
    void reserve(int size)
    {
        if (end - cursor >= size)
            return;
        flush();
        if (buffer.size() < size) // a piece larger than the chunk buffer
            buffer.resize(size);
        cursor = buffer.data();
        end = cursor + buffer.size();
    }

    QIODevice& device;
    QByteArray buffer;
    char* cursor = nullptr;
    char* end = nullptr;
    bool ok = true;
};

template <typename Sink, int N>
void appendAscii(Sink& out, const char (&ascii)[N])
{
    out.append(ascii, N - 1);
}

// A value read raw stays in its written form only while it is still the
// text it was read as; a shared copy is recognised without comparing.
bool keepsRawText(bool rawValue, const QString& value, const QString& rawText)
{
    return rawValue && value.size() == rawText.size()
        && (value.constData() == rawText.constData() || value == rawText);
}

bool keepsRawText(const QvXmlStore_Node& node)
{
    return keepsRawText(node.rawValue, node.value, node.rawText);
}

bool holdsMarkupCharacter(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '<' || u == '>' || u == '&')
            return true;
    }
    return false;
}

// Character data escaped only where a parser would otherwise misread it:
// every "&" and "<", and a ">" that would end a "]]>".
template <typename Sink>
void appendMinimalTextEscape(Sink& out, const QString& text)
{
    const QChar* data = text.constData();
    const int size = text.size();
    int from = 0;
    for (int i = 0; i < size; ++i) {
        const ushort u = data[i].unicode();
        const char* entity = nullptr;
        if (u == '&')
            entity = "&amp;";
        else if (u == '<')
            entity = "&lt;";
        else if (u == '>' && i >= 2 && data[i - 1] == QLatin1Char(']') && data[i - 2] == QLatin1Char(']'))
            entity = "&gt;";
        if (!entity)
            continue;
        out.append(data + from, i - from);
        out.append(entity, int(std::strlen(entity)));
        from = i + 1;
    }
    out.append(data + from, size - from);
}

// An attribute value set from code or read from a DOM: "&", "<" and the
// delimiter itself become references, everything else stays as it is.
template <typename Sink>
void appendAttributeEscape(Sink& out, const QString& text, QChar delimiter)
{
    const QChar* data = text.constData();
    const int size = text.size();
    int from = 0;
    for (int i = 0; i < size; ++i) {
        const QChar c = data[i];
        const char* entity = nullptr;
        if (c == QLatin1Char('&'))
            entity = "&amp;";
        else if (c == QLatin1Char('<'))
            entity = "&lt;";
        else if (c == delimiter && c == QLatin1Char('"'))
            entity = "&quot;";
        else if (c == delimiter && c == QLatin1Char('\''))
            entity = "&apos;";
        if (!entity)
            continue;
        out.append(data + from, i - from);
        out.append(entity, int(std::strlen(entity)));
        from = i + 1;
    }
    out.append(data + from, size - from);
}

// An attribute value as read raw, already in its written form: only a
// delimiter changed since reading can stand in it, and becomes a reference.
template <typename Sink>
void appendRawAttributeValue(Sink& out, const QString& text, QChar delimiter)
{
    int from = 0;
    for (int at = text.indexOf(delimiter); at >= 0; at = text.indexOf(delimiter, from)) {
        out.append(text.constData() + from, at - from);
        if (delimiter == QLatin1Char('"'))
            appendAscii(out, "&quot;");
        else
            appendAscii(out, "&apos;");
        from = at + 1;
    }
    out.append(text.constData() + from, text.size() - from);
}

template <typename Sink>
void appendAttribute(Sink& out, const QvXmlStore_Attribute& attribute)
{
    out.append(attribute.spaceBeforeName);
    out.append(attribute.name);
    out.append(attribute.spaceBeforeEqual);
    appendAscii(out, "=");
    out.append(attribute.spaceAfterEqual);
    out.append(&attribute.delimiter, 1);
    if (keepsRawText(attribute.rawValue, attribute.value, attribute.rawText))
        appendRawAttributeValue(out, attribute.value, attribute.delimiter);
    else
        appendAttributeEscape(out, attribute.value, attribute.delimiter);
    out.append(&attribute.delimiter, 1);
}

template <typename Sink>
void appendText(Sink& out, const QvXmlStore_Node& node, bool escape)
{
    const QString& value = node.value;
    if (value.isEmpty())
        return;
    if (keepsRawText(node))
        out.append(value); // already in its written form
    else if (escape)
        out.append(holdsMarkupCharacter(value) ? value.toHtmlEscaped() : value);
    else
        appendMinimalTextEscape(out, value);
}

template <typename Sink>
void appendLineBreak(Sink& out, bool format)
{
    if (format)
        appendAscii(out, "\r\n");
}

template <typename Sink>
void appendIndentation(Sink& out, bool format, int level)
{
    if (format && level > 0)
        out.appendBlanks(level);
}

// Is the node the document's XML declaration? Text output has none.
template <typename Output>
bool isDeclaration(const Output& out, const QvXmlStore_Node& node)
{
    const void* declaration = out.declaration;
    return declaration != nullptr && declaration == static_cast<const void*>(&node);
}

// The data of an XML declaration with the encoding it names replaced by
// UTF-8, quotes and spacing kept; unchanged when it names UTF-8 or nothing.
QString declarationNamingUtf8(const QString& data)
{
    static const QRegularExpression encoding(
        QStringLiteral("(?:^|[ \\t\\r\\n])encoding[ \\t\\r\\n]*=[ \\t\\r\\n]*([\"'])([^\"']*)\\1"));
    const QRegularExpressionMatch match = encoding.match(data);
    if (!match.hasMatch())
        return data;
    const QString name = match.captured(2);
    if (name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
        return data;
    QString written = data;
    written.replace(match.capturedStart(2), match.capturedLength(2), QStringLiteral("UTF-8"));
    return written;
}

// Writing a big tree is bound by memory latency, not by its characters: the
// nodes, attributes and strings lie wherever the allocator put them. While
// one child is written, the parts of the next ones are requested, one level
// of pointers per step, so that each step only reads what an earlier step
// already asked for and nothing waits.
inline void prefetch(const void* address)
{
    __builtin_prefetch(address);
}

inline void prefetchText(const QString& text)
{
    prefetch(const_cast<QString&>(text).data_ptr());
}

// The list's shared data, without reading it: a QList is one pointer to it.
template <typename T>
inline void prefetchList(const QList<T>& list)
{
    static_assert(sizeof(list) == sizeof(void*), "a QList holds one pointer");
    const void* data;
    std::memcpy(&data, static_cast<const void*>(&list), sizeof(data));
    prefetch(data);
}

// A short child list: the first thing each child will read (its child
// list, its value and its attributes) is requested for all of them at once,
// when the parent is entered, so that the requests are under way together
// rather than one after the other. The nodes themselves are at hand: they
// lie side by side in the blocks that the store allocates them in.
void prefetchChildren(const QList<QvXmlStore_Node*>& children)
{
    for (const QvXmlStore_Node* child : children) {
        prefetchList(child->children);
        prefetchList(child->attributes);
        prefetchText(child->value);
    }
}

void prefetchSiblings(const QList<QvXmlStore_Node*>& children, int index)
{
    // A few children give the requests no time to arrive before they are
    // read: they are requested all at once instead (prefetchChildren).
    const int count = children.size();
    if (count < 8)
        return;
    if (index + 4 < count)
        prefetch(children.at(index + 4));
    if (index + 3 < count) {
        const QvXmlStore_Node* node = children.at(index + 3);
        prefetchList(node->attributes);
        prefetchList(node->children);
        prefetchText(node->value);
    }
    if (index + 2 < count) {
        const QvXmlStore_Node* node = children.at(index + 2);
        for (const QvXmlStore_Attribute* attribute : node->attributes)
            prefetch(attribute);
        if (!node->children.isEmpty())
            prefetch(node->children.first());
    }
    if (index + 1 < count) {
        for (const QvXmlStore_Attribute* attribute : children.at(index + 1)->attributes)
            prefetchText(attribute->value);
    }
}

// The serialiser. Everything goes into one buffer, so writing a document
// costs its size, not its size times its depth.
template <typename Sink>
void writeNode(Sink& out, const QvXmlStore_Node& node, bool format, int level, int indent, bool escape)
{
    using Node = QvXmlStore_Node;
    switch (node.type) {
    case Node::Type_element: {
        const QList<Node*>& children = node.children;
        bool brokeLine = false;
        if (!node.transparent) {
            appendIndentation(out, format, level);
            appendAscii(out, "<");
            out.append(node.name);
            for (const QvXmlStore_Attribute* attribute : node.attributes)
                appendAttribute(out, *attribute);
            out.append(node.spaceBeforeClose);
            if (!children.isEmpty() || !node.selfClosing) {
                appendAscii(out, ">");
                const bool onlyText = children.size() == 1
                    && (children.first()->type == Node::Type_text || children.first()->type == Node::Type_cdata);
                if (!children.isEmpty() && !onlyText) {
                    appendLineBreak(out, format);
                    brokeLine = true;
                }
            }
        }
        const int childLevel = node.transparent ? level : level + indent;
        const int childCount = children.size();
        if (childCount < 8)
            prefetchChildren(children);
        for (int i = 0; i < childCount; ++i) {
            prefetchSiblings(children, i);
            writeNode(out, *children.at(i), format, childLevel, indent, escape);
        }
        if (!node.transparent) {
            if (children.isEmpty() && node.selfClosing) {
                appendAscii(out, "/>");
            } else {
                if (brokeLine)
                    appendIndentation(out, format, level);
                appendAscii(out, "</");
                out.append(node.name);
                out.append(node.spaceBeforeEndTagClose);
                appendAscii(out, ">");
            }
            appendLineBreak(out, format);
        }
        break;
    }
    case Node::Type_comment:
        // An empty one is left out, unless it was read so ("<!---->").
        if (node.value.isEmpty() && !keepsRawText(node))
            break;
        appendIndentation(out, format, level);
        appendAscii(out, "<!--");
        out.append(node.value);
        appendAscii(out, "-->");
        appendLineBreak(out, format);
        break;
    case Node::Type_text:
        appendText(out, node, escape);
        break;
    case Node::Type_cdata: {
        const bool raw = keepsRawText(node);
        if (node.value.isEmpty() && !raw)
            break;
        appendAscii(out, "<![CDATA[");
        if (raw || !node.value.contains(QLatin1String("]]>"))) {
            out.append(node.value);
        } else {
            // A "]]>" inside the content would end the section early: close
            // the section between "]]" and ">" and open a new one.
            QString split = node.value;
            split.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
            out.append(split);
        }
        appendAscii(out, "]]>");
        break;
    }
    case Node::Type_doctype:
        if (node.value.isEmpty() && !keepsRawText(node))
            break;
        appendAscii(out, "<!DOCTYPE");
        out.append(node.value);
        appendAscii(out, ">");
        break;
    case Node::Type_entity:
        appendAscii(out, "<!ENTITY");
        out.append(node.value);
        appendAscii(out, ">");
        appendLineBreak(out, format);
        break;
    case Node::Type_indent:
        if (!format)
            out.append(node.value);
        break;
    case Node::Type_processingInstruction: {
        const QString data = isDeclaration(out, node) ? declarationNamingUtf8(node.value) : node.value;
        appendIndentation(out, format, level);
        appendAscii(out, "<?");
        out.append(node.name);
        if (keepsRawText(node) && (node.value.isEmpty() || !node.spaceBeforeClose.isEmpty())) {
            // Read raw: the whitespace after the target as it stood, then the data.
            out.append(node.spaceBeforeClose);
            out.append(data);
        } else {
            appendAscii(out, " ");
            out.append(data);
        }
        appendAscii(out, "?>");
        appendLineBreak(out, format);
        break;
    }
    default:
        break;
    }
}

// glibc sets small freed blocks aside and merges them with their neighbours
// only when a large block is requested. A released DOM or a deleted tree is
// made of such blocks: requesting a large one now and then has them merged
// while they are still in the cache, rather than all at once and cold at the
// next large request (a save's buffer, the free of a long child list). With
// other allocators this is just one short-lived allocation.
void mergeFreedBlocks()
{
    void* volatile block = std::malloc(4096); // volatile: the pair must not be optimised away
    std::free(block);
}

// Deletes the children first, then the node, merging the freed blocks as it
// goes (see above), so that deleting a big document does not end with one
// cold merge of all its blocks when its longest child list is freed.
void deleteSubtree(QvXmlStore_Node* node, int& deleted)
{
    const QList<QvXmlStore_Node*>& children = node->children;
    if (children.size() < 8)
        prefetchChildren(children);
    for (int i = 0; i < children.size(); ++i) {
        prefetchSiblings(children, i);
        deleteSubtree(children.at(i), deleted);
    }
    node->children.clear();
    delete node;
    if (++deleted % 64 == 0)
        mergeFreedBlocks();
}

// Copies DOM nodes into the tree.
//
// Elements of a big document mostly repeat the tag and attribute names of the
// element imported last at the same depth (a sibling or a cousin). Such a
// name shares that element's string, so the tree holds each name about once:
// it takes less memory and its names stay in the cache while it is written.
class DomImporter
{
public:
    QvXmlStore_Node* import(QvXmlStore_Node& parent, const QDomNode& node, int depth)
    {
        using Node = QvXmlStore_Node;
        auto* child = new Node(QString(), Node::Type_undefined, false);
        parent.children.append(child);
        switch (node.nodeType()) {
        case QDomNode::ElementNode:
            importElement(parent, *child, node, depth);
            break;
        case QDomNode::TextNode:
            child->type = Node::Type_text;
            child->value = node.nodeValue();
            break;
        case QDomNode::CDATASectionNode:
            child->type = Node::Type_cdata;
            child->value = node.nodeValue();
            break;
        case QDomNode::CommentNode:
            child->type = Node::Type_comment;
            child->value = node.nodeValue();
            break;
        case QDomNode::ProcessingInstructionNode:
            child->type = Node::Type_processingInstruction;
            child->name = node.nodeName();
            child->value = node.nodeValue();
            break;
        default:
            break; // stays undefined and writes nothing
        }
        parent.updateDefaultNode(child);
        return child;
    }

    // The children of domParent, in order, below parent.
    void importChildren(QvXmlStore_Node& parent, const QDomNode& domParent, int depth)
    {
        for (QDomNode domChild = domParent.firstChild(); !domChild.isNull(); domChild = domChild.nextSibling())
            import(parent, domChild, depth);
    }

private:
    void importElement(const QvXmlStore_Node& parent, QvXmlStore_Node& element, QDomNode node, int depth)
    {
        if (int(lastElements.size()) <= depth)
            lastElements.resize(size_t(depth) + 1, nullptr);
        const QvXmlStore_Node* model = lastElements[size_t(depth)];
        lastElements[size_t(depth)] = &element;

        element.type = QvXmlStore_Node::Type_element;
        element.selfClosing = parent.selfClosing;
        element.name = sharedName(node.nodeName(), model ? &model->name : nullptr);
        // A DOM element holds each name once, so every attribute is new and
        // goes straight to the end of the list. An element without any
        // does not even ask for its map.
        if (node.hasAttributes()) {
            const QDomNamedNodeMap map = node.attributes();
            const int count = map.count();
            element.attributes.reserve(count);
            for (int i = 0; i < count; ++i) {
                const QDomNode attribute = map.item(i);
                const QString* modelName
                    = model && i < model->attributes.size() ? &model->attributes.at(i)->name : nullptr;
                auto* copy = new QvXmlStore_Attribute(QString());
                copy->name = sharedName(attribute.nodeName(), modelName);
                copy->value = attribute.nodeValue();
                element.attributes.append(copy);
            }
        }
        importChildren(element, node, depth + 1);
    }

    static QString sharedName(QString name, const QString* model)
    {
        if (model && *model == name)
            return *model;
        return name;
    }

    std::vector<const QvXmlStore_Node*> lastElements; // by depth
};

} // namespace

// ---------------------------------------------------------------- attribute

void* QvXmlStore_Attribute::operator new(std::size_t size)
{
    static_assert(alignof(QvXmlStore_Attribute) <= 8, "the blocks align objects for pointers");
    return QvXmlStore_Slab::allocate(size);
}

void QvXmlStore_Attribute::operator delete(void* object, std::size_t size)
{
    QvXmlStore_Slab::release(object, size);
}

QvXmlStore_Attribute::QvXmlStore_Attribute(const QString& name)
    : name(name)
{
}

QvXmlStore_Attribute* QvXmlStore_Attribute::clone() const
{
    return new QvXmlStore_Attribute(*this);
}

QString QvXmlStore_Attribute::toString() const
{
    Utf16Sink out;
    appendAttribute(out, *this);
    return out.take();
}

// --------------------------------------------------------------------- node

void* QvXmlStore_Node::operator new(std::size_t size)
{
    static_assert(alignof(QvXmlStore_Node) <= 8, "the blocks align objects for pointers");
    return QvXmlStore_Slab::allocate(size);
}

void QvXmlStore_Node::operator delete(void* object, std::size_t size)
{
    QvXmlStore_Slab::release(object, size);
}

QvXmlStore_Node::QvXmlStore_Node(const QString& name, Type type, bool transparent)
    : name(name)
    , transparent(transparent)
    , type(type)
{
}

void QvXmlStore_Node::deleteTree(QvXmlStore_Node* node)
{
    int deleted = 0;
    if (node)
        deleteSubtree(node, deleted);
}

QvXmlStore_Node::~QvXmlStore_Node()
{
    qDeleteAll(children);
    qDeleteAll(attributes);
}

QvXmlStore_Node* QvXmlStore_Node::clone() const
{
    auto* copy = new QvXmlStore_Node(name, type, transparent);
    copy->selfClosing = selfClosing;
    copy->value = value;
    copy->rawValue = rawValue;
    copy->rawText = rawText;
    copy->spaceBeforeClose = spaceBeforeClose;
    copy->spaceBeforeEndTagClose = spaceBeforeEndTagClose;
    copy->attributes.reserve(attributes.size());
    for (const QvXmlStore_Attribute* attribute : attributes)
        copy->attributes.append(attribute->clone());
    copy->children.reserve(children.size());
    for (const QvXmlStore_Node* child : children)
        copy->addNode(child->clone());
    return copy;
}

void QvXmlStore_Node::setType(Type newType)
{
    if (type == Type_undefined)
        type = newType;
}

QString QvXmlStore_Node::getValue() const
{
    if (type == Type_element)
        return defaultNode ? defaultNode->value : QString();
    if (type >= Type_comment && type <= Type_processingInstruction)
        return value;
    return QString();
}

void QvXmlStore_Node::setValue(const QString& newValue)
{
    if (type == Type_element) {
        if (!defaultNode)
            addNode(QString(), Type_text); // becomes the default node
        defaultNode->value = newValue;
        defaultNode->rawValue = false;
        defaultNode->rawText.clear();
    } else if (type >= Type_comment && type <= Type_processingInstruction) {
        value = newValue;
        rawValue = false;
        rawText.clear();
    }
}

void QvXmlStore_Node::updateDefaultNode(QvXmlStore_Node* node)
{
    if (!defaultNode && node && node->type == Type_text)
        defaultNode = node;
}

void QvXmlStore_Node::deleteDefaultNode()
{
    if (type != Type_element || !defaultNode)
        return;
    deleteNode(defaultNode);
    defaultNode = nullptr;
}

// ----------------------------------------------------------------- children

QvXmlStore_Node* QvXmlStore_Node::addNode(const QString& childName, Type childType)
{
    auto* child = new QvXmlStore_Node(childName, childType, false);
    child->selfClosing = selfClosing;
    children.append(child);
    updateDefaultNode(child);
    return child;
}

QvXmlStore_Node* QvXmlStore_Node::addNode(QvXmlStore_Node* node)
{
    if (!node || node == this)
        return nullptr;
    children.append(node);
    updateDefaultNode(node);
    return node;
}

QvXmlStore_Node* QvXmlStore_Node::addNode(const QDomNode& node)
{
    DomImporter importer;
    return importer.import(*this, node, 0);
}

QvXmlStore_Node* QvXmlStore_Node::insertNode(int index, QvXmlStore_Node* node)
{
    if (!node || node == this)
        return nullptr;
    children.insert(qBound(0, index, children.size()), node);
    updateDefaultNode(node);
    return node;
}

QvXmlStore_Node* QvXmlStore_Node::takeAt(int index)
{
    if (index < 0 || index >= children.size())
        return nullptr;
    QvXmlStore_Node* child = children.takeAt(index);
    if (defaultNode == child)
        defaultNode = nullptr;
    return child;
}

void QvXmlStore_Node::deleteAt(int index)
{
    delete takeAt(index);
}

bool QvXmlStore_Node::deleteNode(const QString& childName)
{
    const int index = getNodeIndex(childName);
    if (index < 0)
        return false;
    deleteAt(index);
    return true;
}

bool QvXmlStore_Node::deleteNode(QvXmlStore_Node* node)
{
    const int index = node ? children.indexOf(node) : -1;
    if (index < 0)
        return false;
    deleteAt(index);
    return true;
}

void QvXmlStore_Node::deleteNodesByType(Type deletedType, bool recursive)
{
    QList<QvXmlStore_Node*> kept;
    kept.reserve(children.size());
    for (QvXmlStore_Node* child : qAsConst(children)) {
        if (child->type == deletedType) {
            if (defaultNode == child)
                defaultNode = nullptr;
            delete child;
            continue;
        }
        if (recursive)
            child->deleteNodesByType(deletedType, true);
        kept.append(child);
    }
    children.swap(kept);
}

void QvXmlStore_Node::removeIndent()
{
    deleteNodesByType(Type_indent, true);
}

int QvXmlStore_Node::getNodeIndex(const QString& childName) const
{
    for (int i = 0; i < children.size(); ++i) {
        if (children.at(i)->name == childName)
            return i;
    }
    return -1;
}

QvXmlStore_Node* QvXmlStore_Node::getNodeByName(const QString& childName, bool recursive) const
{
    for (QvXmlStore_Node* child : children) {
        if (child->name == childName)
            return child;
        if (recursive) {
            if (QvXmlStore_Node* found = child->getNodeByName(childName, true))
                return found;
        }
    }
    return nullptr;
}

void QvXmlStore_Node::getNodeByName(QList<QvXmlStore_Node*>& list, const QString& childName,
                                    bool recursive) const
{
    for (QvXmlStore_Node* child : children) {
        if (child->name == childName)
            list.append(child);
        if (recursive)
            child->getNodeByName(list, childName, true);
    }
}

QString QvXmlStore_Node::getNodeValueByName(const QString& childName, bool recursive) const
{
    const QvXmlStore_Node* node = getNodeByName(childName, recursive);
    return node ? node->getValue() : QString();
}

void QvXmlStore_Node::setNodeValueByName(const QString& childName, const QString& newValue,
                                         bool recursive)
{
    for (QvXmlStore_Node* child : qAsConst(children)) {
        if (child->name == childName) {
            child->setValue(newValue);
            return;
        }
        if (recursive)
            child->setNodeValueByName(childName, newValue, true);
    }
}

// --------------------------------------------------------------- attributes

QvXmlStore_Attribute* QvXmlStore_Node::getAttribute(const QString& attributeName) const
{
    for (QvXmlStore_Attribute* attribute : attributes) {
        if (attribute->name == attributeName)
            return attribute;
    }
    return nullptr;
}

QvXmlStore_Attribute* QvXmlStore_Node::addAttribute(const QString& attributeName,
                                                    const QString& attributeValue)
{
    QvXmlStore_Attribute* attribute = getAttribute(attributeName);
    if (!attribute) {
        attribute = new QvXmlStore_Attribute(attributeName);
        attributes.append(attribute);
    }
    attribute->value = attributeValue;
    attribute->rawValue = false;
    attribute->rawText.clear();
    return attribute;
}

void QvXmlStore_Node::setAttribute(const QString& attributeName, const QString& attributeValue)
{
    addAttribute(attributeName, attributeValue);
}

QvXmlStore_Attribute* QvXmlStore_Node::addAttribute(const QDomAttr& attribute)
{
    return addAttribute(attribute.name(), attribute.value());
}

QvXmlStore_Attribute* QvXmlStore_Node::addAttribute(QvXmlStore_Attribute* attribute)
{
    if (!attribute)
        return nullptr;
    for (int i = 0; i < attributes.size(); ++i) {
        QvXmlStore_Attribute* existing = attributes.at(i);
        if (existing != attribute && existing->name == attribute->name) {
            attributes.removeAt(i);
            delete existing;
            break;
        }
    }
    attributes.removeOne(attribute); // adding an own attribute again moves it to the end
    attributes.append(attribute);
    return attribute;
}

void QvXmlStore_Node::deleteAttribute(const QString& attributeName)
{
    deleteAttribute(getAttribute(attributeName));
}

void QvXmlStore_Node::deleteAttribute(QvXmlStore_Attribute* attribute)
{
    if (attribute && attributes.removeOne(attribute))
        delete attribute;
}

void QvXmlStore_Node::deleteAttributes()
{
    qDeleteAll(attributes);
    attributes.clear();
}

void QvXmlStore_Node::setDelimiter(QChar delimiter)
{
    for (QvXmlStore_Attribute* attribute : qAsConst(attributes))
        attribute->delimiter = delimiter;
    for (QvXmlStore_Node* child : qAsConst(children))
        child->setDelimiter(delimiter);
}

void QvXmlStore_Node::sortAsc()
{
    sortAttributes(true);
}

void QvXmlStore_Node::sortDesc()
{
    sortAttributes(false);
}

void QvXmlStore_Node::sortAttributes(bool ascending)
{
    // Stable, so that attributes of equal names keep their order; QString's
    // operator< compares UTF-16 code units, upper case before lower case.
    if (ascending) {
        std::stable_sort(attributes.begin(), attributes.end(),
                         [](const QvXmlStore_Attribute* a, const QvXmlStore_Attribute* b) { return a->name < b->name; });
    } else {
        std::stable_sort(attributes.begin(), attributes.end(),
                         [](const QvXmlStore_Attribute* a, const QvXmlStore_Attribute* b) { return b->name < a->name; });
    }
    for (QvXmlStore_Node* child : qAsConst(children))
        child->sortAttributes(ascending);
}

// ------------------------------------------------------------------ writing

void QvXmlStore_Node::setSelfClosing(bool flag)
{
    for (QvXmlStore_Node* child : qAsConst(children)) {
        child->selfClosing = flag;
        child->setSelfClosing(flag);
    }
}

QString QvXmlStore_Node::toString(bool format, int level, int indent, bool escape) const
{
    Utf16Sink out;
    writeNode(out, *this, format, level, indent, escape);
    return out.take();
}

bool QvXmlStore_Node::writeUtf8(QIODevice& device, bool format, int level, int indent, bool escape) const
{
    Utf8Sink out(device);
    // The document's top-level nodes are those of a transparent node; its
    // first processing instruction "xml" is the declaration.
    if (transparent) {
        for (const QvXmlStore_Node* child : children) {
            if (child->type == Type_processingInstruction && child->name == QLatin1String("xml")) {
                out.declaration = child;
                break;
            }
        }
    }
    writeNode(out, *this, format, level, indent, escape);
    return out.finish();
}

QString QvXmlStore_Node::toText(bool escape) const
{
    switch (type) {
    case Type_element: {
        QString text;
        for (const QvXmlStore_Node* child : children)
            text.append(child->toText(escape));
        return text;
    }
    case Type_text:
        if (escape && !keepsRawText(*this) && holdsMarkupCharacter(value))
            return value.toHtmlEscaped();
        return value;
    case Type_cdata:
        return value;
    default:
        return QString();
    }
}

QDomNode QvXmlStore_Node::toDomNode() const
{
    // The node may hold a document type whose entities expand: read as any
    // document from outside.
    QDomDocument document;
    if (!QvXmlDomParser::forDocuments().readDocument(toString(true, 0, 4, false), &document))
        return QDomNode();
    return document.firstChild();
}
