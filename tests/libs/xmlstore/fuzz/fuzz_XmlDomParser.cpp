// libFuzzer target for the XML store's DOM parser: every input is read by
// QDomDocument::setContent and by the parser. check() must give setContent's
// verdict, message and position, and read() the tree that importing
// setContent's document builds, field by field. Any difference is printed
// and aborts.
#include "QvLog_Interface.h"
#include "QvXmlDomParser.h"
#include "QvXmlStore.h"
#include "QvXmlStore_Node.h"
#include "XmlTreeDump.h"

#include <QBuffer>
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
    static QTemporaryFile scratch;
    static const bool scratchOpen = scratch.open();
    if (!scratchOpen || !scratch.resize(0) || !scratch.seek(0) || scratch.write(bytes) != bytes.size()
        || !scratch.flush())
        std::abort();
    if (QvXmlStore::isNestedTooDeep(scratch.fileName()))
        return 0;
    // Nor what nests that deep once its internal entities are expanded: the
    // store's parser stops there, setContent would follow it down.
    {
        QBuffer boundInput;
        boundInput.setData(bytes);
        boundInput.open(QIODevice::ReadOnly);
        QvXmlDomParser bounded;
        bounded.maximumDepth = QvXmlStore::maximumDepth;
        if (!bounded.check(&boundInput) && bounded.broken == QvXmlDomParser::Bound::depth)
            return 0;
    }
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

    QBuffer checkInput;
    checkInput.setData(bytes);
    checkInput.open(QIODevice::ReadOnly);
    QvXmlDomParser checker;
    const Verdict checked{checker.check(&checkInput), checker.message, checker.line, checker.column};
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
    const QString parsedDump = treeDump(*parsed);
    const QString importedDump = treeDump(*imported);
    if (parsedDump != importedDump)
        differs("read()", bytes, parsedDump, importedDump);
    return 0;
}
