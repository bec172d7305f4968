// libFuzzer target for the XML store's DOM parser: every input is read by
// QDomDocument::setContent and by the parser. check() must give setContent's
// verdict, message and position, and read() the tree that importing
// setContent's document builds, field by field, but where the parser holds
// its own bound on entities instead of setContent's checks (see
// departsOnEntities). Any other difference is printed and aborts. Each
// input is parsed no more often than the comparison needs: one bounded
// check() serves both for the depth bound and for the verdict, and the
// trees are compared node by node, printed only when they differ.
#include "QvLog_Interface.h"
#include "QvXmlDomParser.h"
#include "QvXmlStore.h"
#include "QvXmlStore_Node.h"
#include "XmlTreeDump.h"

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// The store logs through qvLog; nothing here needs the lines.
class DroppingSink : public QvLog_Interface
{
public:
    void log(QvLog_Interface::Type, const QString&) override {}
    bool keepsDebug() const override { return false; }
};

struct Verdict
{
    bool accepted = false;
    QString message;
    int line = 0;
    int column = 0;

    bool operator!=(const Verdict& other) const
    {
        return accepted != other.accepted || message != other.message || line != other.line
               || column != other.column;
    }
    QString toString() const
    {
        return QStringLiteral("%1 '%2' at %3:%4")
            .arg(accepted ? QStringLiteral("accepted") : QStringLiteral("refused"), message)
            .arg(line)
            .arg(column);
    }
};

using Node = QvXmlStore_Node;
using NodePtr = std::unique_ptr<Node>;

[[noreturn]] void differs(const char* what, const QByteArray& bytes, const QString& parser, const QString& dom)
{
    std::fprintf(stderr, "%s differs for input %s\n--- parser:\n%s\n--- setContent:\n%s\n", what,
                 bytes.toHex().constData(), parser.toUtf8().constData(), dom.toUtf8().constData());
    std::abort();
}

// The import's children of a node: without the empty nodes that the import
// makes for entity references (as in treeDump).
QList<const Node*> keptChildren(const Node& node)
{
    QList<const Node*> children;
    for (const Node* child : node.children) {
        if (child->type != Node::Type_undefined)
            children << child;
    }
    return children;
}

QStringList sortedAttributes(const Node& node)
{
    QStringList attributes;
    for (const QvXmlStore_Attribute* attribute : node.attributes)
        attributes << attribute->name + QLatin1Char('=') + attribute->value;
    attributes.sort();
    return attributes;
}

// Whether the trees hold the same fields that treeDump prints, without
// building its text.
bool sameTree(const Node& left, const Node& right)
{
    if (left.type != right.type || left.name != right.name || left.value != right.value
        || left.selfClosing != right.selfClosing || left.transparent != right.transparent
        || left.attributes.size() != right.attributes.size())
        return false;
    if (!left.attributes.isEmpty() && sortedAttributes(left) != sortedAttributes(right))
        return false;
    const QList<const Node*> leftChildren = keptChildren(left);
    const QList<const Node*> rightChildren = keptChildren(right);
    if (leftChildren.size() != rightChildren.size()
        || leftChildren.indexOf(left.defaultNode) != rightChildren.indexOf(right.defaultNode))
        return false;
    for (int i = 0; i < leftChildren.size(); ++i) {
        if (!sameTree(*leftChildren.at(i), *rightChildren.at(i)))
            return false;
    }
    return true;
}

// Where the reader departs from setContent on purpose: it refuses an entity
// that expands beyond its bound or without end (wherever declared, used or
// not), and accepts what setContent's own entity checks refuse without
// cause (a nested entity counted twice, a third parameter entity taken for
// recursion).
bool departsOnEntities(const QvXmlDomParser& parser, const Verdict& expected)
{
    if (parser.broken == QvXmlDomParser::Bound::entity)
        return true;
    return !expected.accepted
           && (expected.message.startsWith(QStringLiteral("The XML entity \""))
               || expected.message.startsWith(QStringLiteral("DTD parsing exceeded recursion limit")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bigger inputs only slow the hunt: what they could show, smaller ones do.
    if (size > 64 * 1024)
        return 0;
    static DroppingSink sink;
    qvLog = &sink;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // Only what the store hands the parser: it refuses a document nested
    // deeper than its recursive walks (and the DOM's) can follow before
    // parsing, judging the file by its own scan. A deeper tree that gets past
    // the scan overflows the stack here, as it would in the store.
    // In memory where the system offers a folder for it: the file is
    // written for every input.
    static QTemporaryFile scratch(QDir(QStringLiteral("/dev/shm")).exists()
                                      ? QStringLiteral("/dev/shm/kavrio-fuzz-xml-XXXXXX")
                                      : QDir::tempPath() + QStringLiteral("/kavrio-fuzz-xml-XXXXXX"));
    static const bool scratchOpen = scratch.open();
    if (!scratchOpen || !scratch.seek(0) || scratch.write(bytes) != bytes.size() || !scratch.resize(bytes.size())
        || !scratch.flush())
        std::abort();
    if (QvXmlStore::isNestedTooDeep(scratch.fileName()))
        return 0;
    // Nor what nests that deep once its internal entities are expanded: the
    // store's parser stops there, setContent would follow it down. Below the
    // bound, the bounded check's verdict is check()'s.
    QBuffer checkInput;
    checkInput.setData(bytes);
    checkInput.open(QIODevice::ReadOnly);
    QvXmlDomParser checker;
    checker.maximumDepth = QvXmlStore::maximumDepth;
    const bool checkAccepted = checker.check(&checkInput);
    if (!checkAccepted && checker.broken == QvXmlDomParser::Bound::depth)
        return 0;
    // The length's parity picks how elements close, so that the seeds stay
    // plain documents.
    const bool selfClosing = size % 2 == 0;

    QBuffer domInput;
    domInput.setData(bytes);
    domInput.open(QIODevice::ReadOnly);
    QDomDocument document;
    Verdict expected;
    expected.accepted
        = document.setContent(&domInput, false, &expected.message, &expected.line, &expected.column);
    if (expected.accepted)
        expected = Verdict{true, {}, 0, 0};

    if (departsOnEntities(checker, expected))
        return 0;
    const Verdict checked{checkAccepted, checker.message, checker.line, checker.column};
    if (checked != expected)
        differs("check()", bytes, checked.toString(), expected.toString());

    QBuffer readInput;
    readInput.setData(bytes);
    readInput.open(QIODevice::ReadOnly);
    const NodePtr parsed(QvXmlDomParser().read(&readInput, selfClosing));
    if ((parsed != nullptr) != expected.accepted)
        differs("read()", bytes, parsed ? QStringLiteral("a tree") : QStringLiteral("no tree"), expected.toString());
    if (!parsed)
        return 0;
    QvXmlStore store(QString{});
    store.loadFromDom(document, selfClosing);
    const NodePtr imported(std::exchange(store.root, nullptr));
    if (!sameTree(*parsed, *imported))
        differs("read()", bytes, treeDump(*parsed), treeDump(*imported));
    return 0;
}
