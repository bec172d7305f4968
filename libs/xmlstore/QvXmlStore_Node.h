#ifndef QVXMLSTORE_NODE_H
#define QVXMLSTORE_NODE_H

#include "qvxmlstore_export.h"

#include <QChar>
#include <QDomAttr>
#include <QDomNode>
#include <QList>
#include <QString>

#include <cstddef>

class QIODevice;

// One attribute of an element: a plain record whose fields callers read and
// write directly. The three spacing texts keep the layout of a file read raw.
class QVXMLSTORE_EXPORT QvXmlStore_Attribute
{
public:
    explicit QvXmlStore_Attribute(const QString& name);

    QvXmlStore_Attribute* clone() const;
    // The attribute as written inside its start tag, leading space included.
    QString toString() const;

    // Attributes share memory blocks with the nodes of their document;
    // new and delete work as for any object.
    static void* operator new(std::size_t size);
    static void operator delete(void* object, std::size_t size);

    QString name;
    QString value;
    QChar delimiter = QLatin1Char('"');
    QString spaceBeforeEqual;
    QString spaceAfterEqual; // between "=" and the opening delimiter
    QString spaceBeforeName = QStringLiteral(" ");
    // Set by the raw reader: the value is kept as it stood in the file
    // (entity references unresolved), and rawText holds that same text. While
    // the value is still that text it is written back unchanged (only a
    // delimiter changed since reading is escaped); a value set or written
    // since is escaped where it must be, like any value from code or a DOM,
    // so that a parser reads it back as is.
    bool rawValue = false;
    QString rawText;
};

// A node of an XML document held by the store: an element with its attributes
// and children, or one piece of content (text, comment, CDATA, ...). Every
// node owns its attributes and children and writes itself back as text.
class QVXMLSTORE_EXPORT QvXmlStore_Node
{
public:
    // The numbers are part of the library's interface.
    enum Type : int
    {
        Type_undefined = 0,
        Type_element = 1,
        Type_comment = 2,
        Type_text = 3,
        Type_cdata = 4,
        Type_doctype = 5,
        Type_entity = 6,
        Type_indent = 7,
        Type_processingInstruction = 8
    };

    QvXmlStore_Node(const QString& name, Type type, bool transparent);
    ~QvXmlStore_Node();
    QvXmlStore_Node(const QvXmlStore_Node&) = delete;
    QvXmlStore_Node& operator=(const QvXmlStore_Node&) = delete;

    // A big document has very many nodes: they share memory blocks rather
    // than each taking one from the heap. new and delete work as for any
    // object; a node may outlive its store.
    static void* operator new(std::size_t size);
    static void operator delete(void* object, std::size_t size);

    // Deep copy; the caller owns it.
    QvXmlStore_Node* clone() const;

    // Kind and value.
    void setType(Type type); // only while the kind is still undefined
    QString getValue() const;
    void setValue(const QString& value);
    void updateDefaultNode(QvXmlStore_Node* node);
    void deleteDefaultNode();

    // Children. Every operation that adds a child makes the first text child
    // of an element its default node.
    QvXmlStore_Node* addNode(const QString& name, Type type);
    QvXmlStore_Node* addNode(QvXmlStore_Node* node); // takes ownership
    QvXmlStore_Node* addNode(const QDomNode& node);  // imports a DOM subtree
    QvXmlStore_Node* insertNode(int index, QvXmlStore_Node* node);
    QvXmlStore_Node* takeAt(int index); // hands ownership to the caller
    void deleteAt(int index);
    bool deleteNode(const QString& name);
    bool deleteNode(QvXmlStore_Node* node);
    void deleteNodesByType(Type type, bool recursive);
    void removeIndent();
    int getNodeIndex(const QString& name) const;
    QvXmlStore_Node* getNodeByName(const QString& name, bool recursive) const;
    void getNodeByName(QList<QvXmlStore_Node*>& list, const QString& name, bool recursive) const;
    QString getNodeValueByName(const QString& name, bool recursive) const;
    void setNodeValueByName(const QString& name, const QString& value, bool recursive);

    // Attributes; names compare exactly.
    QvXmlStore_Attribute* getAttribute(const QString& name) const;
    QvXmlStore_Attribute* addAttribute(const QString& name, const QString& value);
    void setAttribute(const QString& name, const QString& value);
    QvXmlStore_Attribute* addAttribute(const QDomAttr& attribute);
    QvXmlStore_Attribute* addAttribute(QvXmlStore_Attribute* attribute); // takes ownership
    void deleteAttribute(const QString& name);
    void deleteAttribute(QvXmlStore_Attribute* attribute);
    void deleteAttributes();
    void setDelimiter(QChar delimiter);
    void sortAsc();
    void sortDesc();

    // Writing.
    void setSelfClosing(bool selfClosing); // descendants only
    QString toString(bool format, int level, int indent, bool escape) const;
    QString toText(bool escape) const;
    QDomNode toDomNode() const;

    QString name; // tag of an element, target of a processing instruction
    bool transparent = false; // writes only its children, no markup of its own
    bool selfClosing = true;  // a childless element is written as "<name/>"
    QList<QvXmlStore_Attribute*> attributes;
    QList<QvXmlStore_Node*> children;
    QString value; // content of every kind but element
    QvXmlStore_Node* defaultNode = nullptr; // one of the children, not owned twice
    Type type = Type_undefined;

    // Layout of a document read raw, written back so that it reproduces the
    // input. rawValue and rawText: as on QvXmlStore_Attribute; a value
    // written since reading is written as one from code. spaceBeforeClose: the
    // whitespace before the ">" or "/>" of an element's start tag, or after
    // the target of a processing instruction (before its data, or before the
    // "?>" when it has none).
    // spaceBeforeEndTagClose: the whitespace before the ">" of the end tag.
    bool rawValue = false;
    QString rawText;
    QString spaceBeforeClose;
    QString spaceBeforeEndTagClose;

private:
    friend class QvXmlStore;
    // Writes the text of toString to the device as UTF-8, in chunks as it is
    // produced, so that saving holds no copy of the whole document. False
    // when the device refused a write.
    bool writeUtf8(QIODevice& device, bool format, int level, int indent, bool escape) const;
    void sortAttributes(bool ascending);
    // Same as delete node, and quicker for a big tree.
    static void deleteTree(QvXmlStore_Node* node);
};

#endif // QVXMLSTORE_NODE_H
