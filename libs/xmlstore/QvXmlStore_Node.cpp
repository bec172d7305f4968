#include "QvXmlStore_Node.h"

#include <QDomDocument>
#include <QDomNamedNodeMap>

#include <algorithm>

namespace {

const QLatin1String lineBreak("\r\n");

void appendBlanks(QString& out, int count)
{
    if (count <= 0)
        return;
    const int size = out.size();
    out.resize(size + count);
    std::fill(out.begin() + size, out.end(), QLatin1Char(' '));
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
void appendMinimalTextEscape(QString& out, const QString& text)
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
        out.append(QLatin1String(entity));
        from = i + 1;
    }
    out.append(data + from, size - from);
}

// An attribute value set from code or read from a DOM: "&", "<" and the
// delimiter itself become references, everything else stays as it is.
void appendAttributeEscape(QString& out, const QString& text, QChar delimiter)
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
        out.append(QLatin1String(entity));
        from = i + 1;
    }
    out.append(data + from, size - from);
}

void appendAttribute(QString& out, const QvXmlStore_Attribute& attribute)
{
    out.append(attribute.spaceBeforeName);
    out.append(attribute.name);
    out.append(attribute.spaceBeforeEqual);
    out.append(QLatin1Char('='));
    out.append(attribute.spaceAfterEqual);
    out.append(attribute.delimiter);
    if (attribute.rawValue)
        out.append(attribute.value);
    else
        appendAttributeEscape(out, attribute.value, attribute.delimiter);
    out.append(attribute.delimiter);
}

} // namespace

// ---------------------------------------------------------------- attribute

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
    QString out;
    appendAttribute(out, *this);
    return out;
}

// --------------------------------------------------------------------- node

QvXmlStore_Node::QvXmlStore_Node(const QString& name, Type type, bool transparent)
    : name(name)
    , transparent(transparent)
    , type(type)
{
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
    } else if (type >= Type_comment && type <= Type_processingInstruction) {
        value = newValue;
        rawValue = false;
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
    auto* child = new QvXmlStore_Node(QString(), Type_undefined, false);
    children.append(child);
    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement element = node.toElement();
        child->name = element.tagName();
        child->selfClosing = selfClosing;
        child->type = Type_element;
        const QDomNamedNodeMap map = element.attributes();
        const int count = map.count();
        for (int i = 0; i < count; ++i)
            child->addAttribute(map.item(i).toAttr());
        for (QDomNode domChild = node.firstChild(); !domChild.isNull(); domChild = domChild.nextSibling())
            child->addNode(domChild);
        break;
    }
    case QDomNode::TextNode:
        child->type = Type_text;
        child->value = node.nodeValue();
        break;
    case QDomNode::CDATASectionNode:
        child->type = Type_cdata;
        child->value = node.nodeValue();
        break;
    case QDomNode::CommentNode:
        child->type = Type_comment;
        child->value = node.nodeValue();
        break;
    case QDomNode::ProcessingInstructionNode:
        child->type = Type_processingInstruction;
        child->name = node.nodeName();
        child->value = node.nodeValue();
        break;
    default:
        break; // stays undefined and writes nothing
    }
    updateDefaultNode(child);
    return child;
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
    QString out;
    writeTo(out, format, level, indent, escape);
    return out;
}

// Appends to one buffer instead of returning texts that each parent copies
// again, so writing a document costs its size, not its size times its depth.
void QvXmlStore_Node::writeTo(QString& out, bool format, int level, int indent, bool escape) const
{
    switch (type) {
    case Type_element: {
        bool brokeLine = false;
        if (!transparent) {
            if (format)
                appendBlanks(out, level);
            out.append(QLatin1Char('<'));
            out.append(name);
            for (const QvXmlStore_Attribute* attribute : attributes)
                appendAttribute(out, *attribute);
            out.append(spaceBeforeClose);
            if (!children.isEmpty() || !selfClosing) {
                out.append(QLatin1Char('>'));
                const bool onlyText = children.size() == 1
                    && (children.first()->type == Type_text || children.first()->type == Type_cdata);
                if (!children.isEmpty() && !onlyText) {
                    if (format)
                        out.append(lineBreak);
                    brokeLine = true;
                }
            }
        }
        const int childLevel = transparent ? level : level + indent;
        for (const QvXmlStore_Node* child : children)
            child->writeTo(out, format, childLevel, indent, escape);
        if (!transparent) {
            if (children.isEmpty() && selfClosing) {
                out.append(QLatin1String("/>"));
            } else {
                if (brokeLine && format)
                    appendBlanks(out, level);
                out.append(QLatin1String("</"));
                out.append(name);
                out.append(spaceBeforeEndTagClose);
                out.append(QLatin1Char('>'));
            }
            if (format)
                out.append(lineBreak);
        }
        break;
    }
    case Type_comment:
        if (value.isEmpty())
            break;
        if (format)
            appendBlanks(out, level);
        out.append(QLatin1String("<!--"));
        out.append(value);
        out.append(QLatin1String("-->"));
        if (format)
            out.append(lineBreak);
        break;
    case Type_text:
        appendTextTo(out, escape);
        break;
    case Type_cdata:
        if (value.isEmpty())
            break;
        out.append(QLatin1String("<![CDATA["));
        if (rawValue || !value.contains(QLatin1String("]]>"))) {
            out.append(value);
        } else {
            // A "]]>" inside the content would end the section early: close
            // the section between "]]" and ">" and open a new one.
            QString split = value;
            split.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
            out.append(split);
        }
        out.append(QLatin1String("]]>"));
        break;
    case Type_doctype:
        if (value.isEmpty())
            break;
        out.append(QLatin1String("<!DOCTYPE"));
        out.append(value);
        out.append(QLatin1Char('>'));
        break;
    case Type_entity:
        out.append(QLatin1String("<!ENTITY"));
        out.append(value);
        out.append(QLatin1Char('>'));
        if (format)
            out.append(lineBreak);
        break;
    case Type_indent:
        if (!format)
            out.append(value);
        break;
    case Type_processingInstruction:
        if (format)
            appendBlanks(out, level);
        out.append(QLatin1String("<?"));
        out.append(name);
        if (rawValue && value.isEmpty()) {
            out.append(spaceBeforeClose); // read without data: as it stood
        } else {
            out.append(QLatin1Char(' '));
            out.append(value);
        }
        out.append(QLatin1String("?>"));
        if (format)
            out.append(lineBreak);
        break;
    default:
        break;
    }
}

void QvXmlStore_Node::appendTextTo(QString& out, bool escape) const
{
    if (value.isEmpty())
        return;
    if (rawValue)
        out.append(value); // already in its written form
    else if (escape)
        out.append(holdsMarkupCharacter(value) ? value.toHtmlEscaped() : value);
    else
        appendMinimalTextEscape(out, value);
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
        if (escape && !rawValue && holdsMarkupCharacter(value))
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
    QDomDocument document;
    if (!document.setContent(toString(true, 0, 4, false)))
        return QDomNode();
    return document.firstChild();
}
