#include "QvXmlStore.h"

#include "QvLog_Interface.h"
#include "QvXmlDomParser.h"
#include "QvXmlReader_Item.h"
#include "QvXmlStore_Node.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCodec>

#include <cerrno>
#include <cstring>
#include <limits>

namespace {

// Reading, writing and deleting a tree walk it recursively, and so does the
// DOM parser: a document nested deeper than this is refused before any of
// them runs, rather than overflowing the stack. Real documents stay far below.
constexpr int maximumDepth = QvXmlStore::maximumDepth;

// IANA numbers of the Unicode encodings, as QTextCodec knows them.
constexpr int utf8Mib = 106;
constexpr int utf16BigEndianMib = 1013;
constexpr int utf16LittleEndianMib = 1014;
constexpr int utf16Mib = 1015;
constexpr int utf32Mib = 1017;
constexpr int utf32BigEndianMib = 1018;
constexpr int utf32LittleEndianMib = 1019;

// The code units of a text being checked: the bytes of a file in UTF-8 (or
// another encoding that keeps ASCII as it is), or the decoded text of a file
// in UTF-16, whose markup bytes are not markup characters on their own.
inline bool unitIs(char unit, char c)
{
    return unit == c;
}

inline bool unitIs(QChar unit, char c)
{
    return unit.unicode() == ushort(uchar(c));
}

inline const char* findUnit(const char* from, const char* end, char c)
{
    return static_cast<const char*>(std::memchr(from, c, size_t(end - from)));
}

inline const QChar* findUnit(const QChar* from, const QChar* end, char c)
{
    for (; from < end; ++from) {
        if (unitIs(*from, c))
            return from;
    }
    return nullptr;
}

inline bool startsWith(const char* p, const char* end, const char* literal, size_t length)
{
    return size_t(end - p) >= length && std::memcmp(p, literal, length) == 0;
}

inline bool startsWith(const QChar* p, const QChar* end, const char* literal, size_t length)
{
    if (size_t(end - p) < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (!unitIs(p[i], literal[i]))
            return false;
    }
    return true;
}

// True when the elements of the text nest deeper than maximumDepth. A quick
// count over the code units: start tags open a level, end tags close one;
// comments, CDATA sections, processing instructions, declarations and quoted
// values are skipped, so markup inside them is not counted.
template <typename Unit>
bool nestsTooDeep(const Unit* data, qint64 size)
{
    const Unit* const end = data + size;
    auto find = [end](const Unit* from, const char* needle) {
        const size_t length = std::strlen(needle);
        for (const Unit* p = from; end - p >= qint64(length); ++p) {
            if (startsWith(p, end, needle, length))
                return p + length;
        }
        return end;
    };
    // The ">" closing a tag or declaration, or the "[" opening a document
    // type's internal subset; quoted values may hold either.
    auto tagEnd = [end](const Unit* p) {
        while (p < end && !unitIs(*p, '>') && !unitIs(*p, '[')) {
            if (unitIs(*p, '"') || unitIs(*p, '\'')) {
                const Unit* close = findUnit(p + 1, end, unitIs(*p, '"') ? '"' : '\'');
                if (!close)
                    return end; // an open quote runs to the end
                p = close;
            }
            ++p;
        }
        return p;
    };
    int depth = 0;
    const Unit* p = data;
    while ((p = findUnit(p, end, '<'))) {
        const Unit* next = p + 1;
        if (next >= end)
            break;
        if (startsWith(p, end, "<!--", 4)) {
            p = find(p + 4, "-->");
        } else if (startsWith(p, end, "<![CDATA[", 9)) {
            p = find(p + 9, "]]>");
        } else if (unitIs(*next, '?')) {
            p = find(p + 2, "?>");
        } else if (unitIs(*next, '!')) {
            p = tagEnd(next); // the subset's declarations are read as they come
        } else if (unitIs(*next, '/')) {
            depth = qMax(0, depth - 1);
            p = tagEnd(next);
        } else {
            p = tagEnd(next);
            if (p < end && unitIs(*p, '>') && !unitIs(p[-1], '/') && ++depth > maximumDepth)
                return true;
        }
        if (p >= end)
            break;
    }
    return false;
}

// The encoding of a file's text when it is not UTF-8, found as the DOM parser
// finds it: a byte order mark, the zero byte beside a first "<" of UTF-16
// without one, or the encoding that the XML declaration names. Null for
// UTF-8, and for a name the parser would not read the file by anyway.
QTextCodec* documentCodec(const char* data, qint64 size)
{
    const QByteArray head = QByteArray::fromRawData(data, int(qMin<qint64>(size, 1024)));
    if (QTextCodec* codec = QTextCodec::codecForUtfText(head, nullptr))
        return codec->mibEnum() == utf8Mib ? nullptr : codec;
    if (head.size() >= 2 && head.at(0) == '<' && head.at(1) == '\0')
        return QTextCodec::codecForMib(utf16LittleEndianMib);
    if (head.size() >= 2 && head.at(0) == '\0' && head.at(1) == '<')
        return QTextCodec::codecForMib(utf16BigEndianMib);
    if (!head.startsWith("<?xml"))
        return nullptr;
    static const QRegularExpression declaration(
        QStringLiteral("^<\\?xml[ \\t\\r\\n][^>]*?[ \\t\\r\\n]encoding[ \\t\\r\\n]*=[ \\t\\r\\n]*"
                       "([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(head));
    QTextCodec* codec = match.hasMatch() ? QTextCodec::codecForName(match.captured(2).toLatin1()) : nullptr;
    // Text that begins "<?xml" in single bytes is in no 16- or 32-bit encoding.
    if (!codec || codec->mibEnum() == utf8Mib || codec->mibEnum() == utf16Mib
        || codec->mibEnum() == utf16BigEndianMib || codec->mibEnum() == utf16LittleEndianMib
        || codec->mibEnum() == utf32Mib || codec->mibEnum() == utf32BigEndianMib
        || codec->mibEnum() == utf32LittleEndianMib)
        return nullptr;
    return codec;
}

// Whether the elements of the open file nest deeper than maximumDepth. A file
// in another encoding than UTF-8 is decoded first; its text goes to
// `decoded` when the caller keeps it.
bool scanDepth(QFile& file, QString* decoded, bool* decodedByCodec)
{
    // Mapped rather than read, so that the check holds no copy of the file.
    const qint64 size = file.size();
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray bytes = mapped || size == 0 ? QByteArray() : file.readAll();
    const char* data = mapped ? reinterpret_cast<const char*>(mapped) : bytes.constData();
    const qint64 length = mapped ? size : bytes.size();
    bool tooDeep = false;
    // A file too big for one text is left to the byte count (and to the
    // parser's refusal).
    QTextCodec* codec = length < std::numeric_limits<int>::max() ? documentCodec(data, length) : nullptr;
    if (codec) {
        const QString text = codec->toUnicode(data, int(length));
        tooDeep = nestsTooDeep(text.constData(), text.size());
        if (decoded)
            *decoded = text;
    } else {
        tooDeep = nestsTooDeep(data, length);
    }
    if (decodedByCodec)
        *decodedByCodec = codec && decoded;
    if (mapped)
        file.unmap(mapped);
    return tooDeep;
}

// The whole text of a UTF-8 file. Decoded from the file mapped into memory,
// rather than from a copy of its bytes: a copy of a big file costs fresh
// pages, each a page fault.
QString readUtf8(QFile& file)
{
    const qint64 size = file.size();
    if (size > 0 && size < std::numeric_limits<int>::max()) {
        if (uchar* mapped = file.map(0, size)) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(mapped), int(size));
            file.unmap(mapped);
            return text;
        }
    }
    const QByteArray bytes = file.readAll();
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

QString documentRefusal(const QString& path, const QString& why)
{
    return QStringLiteral("Error in the xml document %1: %2").arg(path, why);
}

QString depthRefusal(const QString& path)
{
    return documentRefusal(path, QStringLiteral("elements nested deeper than %1 levels").arg(maximumDepth));
}

} // namespace

QvXmlStore::QvXmlStore(const QString& rootName)
    : root(new QvXmlStore_Node(rootName, QvXmlStore_Node::Type_element, true))
{
}

QvXmlStore::QvXmlStore(QDomDocument& document)
{
    loadFromDom(document, true);
}

QvXmlStore::~QvXmlStore()
{
    QvXmlStore_Node::deleteTree(root);
}

void QvXmlStore::setRoot(QvXmlStore_Node* node)
{
    if (!node)
        return; // a store always keeps a root
    if (node != root) {
        QvXmlStore_Node::deleteTree(root);
        root = node;
    }
    root->transparent = true;
}

bool QvXmlStore::loadFromDom(QDomDocument& document, bool selfClosing)
{
    auto* newRoot = new QvXmlStore_Node(QString(), QvXmlStore_Node::Type_element, true);
    newRoot->selfClosing = selfClosing;
    for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling())
        newRoot->addNode(node);
    setRoot(newRoot);
    return true;
}

QString QvXmlStore::boundRefusal(const QString& path, const QvXmlDomParser& parser)
{
    return documentRefusal(path, parser.brokenBound());
}

bool QvXmlStore::isNestedTooDeep(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !scanDepth(file, nullptr, nullptr))
        return false;
    qvLog->log(QvLog_Interface::Type_error, depthRefusal(path));
    return true;
}

bool QvXmlStore::open(const QString& path, bool dom, bool dropWhitespace, bool selfClosing)
{
    qvLog->log(QvLog_Interface::Type_info, QStringLiteral("Loading file: ") + path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qvLog->log(QvLog_Interface::Type_error, QStringLiteral("Can't open file ") + path);
        return false;
    }

    // The text of a file in another encoding than UTF-8, decoded as its byte
    // order mark or declaration says; kept for raw reading.
    QString decoded;
    bool decodedByCodec = false;
    const bool tooDeep = scanDepth(file, dom ? nullptr : &decoded, &decodedByCodec);
    if (tooDeep || !file.seek(0)) {
        qvLog->log(QvLog_Interface::Type_error, tooDeep ? depthRefusal(path) : QStringLiteral("Can't open file ") + path);
        return false;
    }

    // Both readings only ever see text that the DOM parser accepts. The
    // parser reads the file itself, in pieces.
    const auto refuse = [&path](const QString& message, int line, int column) {
        qvLog->log(QvLog_Interface::Type_error,
                   QStringLiteral("Error in the xml document ") + path
                       + QStringLiteral(": %1. line %2, column %3")
                             .arg(message, QString::number(line), QString::number(column)));
        return false;
    };
    // Neither reading builds a DOM: the DOM reading builds the nodes that
    // importing one would give, the raw reading only has the text checked.
    // The scan above sees the text; the parser reads what the text's
    // internal entities expand to, which may nest deeper, hold more elements
    // and far more text: it stops at the bounds of every outside document.
    QvXmlDomParser parser = QvXmlDomParser::forDocuments();
    const auto refuseBoundOr = [&](const QString& message, int line, int column) {
        if (parser.broken == QvXmlDomParser::Bound::none)
            return refuse(message, line, column);
        qvLog->log(QvLog_Interface::Type_error, boundRefusal(path, parser));
        return false;
    };
    if (dom) {
        QvXmlStore_Node* newRoot = parser.read(&file, selfClosing);
        if (!newRoot)
            return refuseBoundOr(parser.quotedMessage(), parser.line, parser.column);
        qvLog->log(QvLog_Interface::Type_info, QStringLiteral("File loaded..."));
        setRoot(newRoot);
        return true;
    }
    if (!parser.check(&file))
        return refuseBoundOr(parser.quotedMessage(), parser.line, parser.column);
    qvLog->log(QvLog_Interface::Type_info, QStringLiteral("File loaded..."));

    // The whole file, NUL bytes included: the DOM parser lets a NUL through,
    // and stopping at it would drop the rest of the document from the tree,
    // and from the file at the next save.
    if (!decodedByCodec) {
        if (!file.seek(0)) {
            qvLog->log(QvLog_Interface::Type_error, QStringLiteral("Can't open file ") + path);
            return false;
        }
        decoded = readUtf8(file);
    }
    // The raw reader's tree, built without its intermediate items.
    QvXmlStore_Node* newRoot = QvXmlReader_Item::readTree(decoded, dropWhitespace);
    decoded.clear();
    setRoot(newRoot);
    return true;
}

bool QvXmlStore::save(const QString& path, bool format, int indent, bool escape)
{
    qvLog->log(QvLog_Interface::Type_info, QStringLiteral("Saving file: ") + path);
    // The text goes to a temporary file beside the target, which replaces the
    // target only once everything was written: a failed save leaves the old
    // file as it was. In a folder where no file may be created, the target
    // itself is written when it may be, without that safety.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        qvLog->log(QvLog_Interface::Type_error, QStringLiteral("Can't open file for write") + path);
        return false;
    }
    // The text still buffered is flushed here, not left to commit(), which
    // replaces the target even when that last write stops short. errno is
    // taken at once: QFile names a short write (a full disk, the file size
    // limit) "Unknown error", while the system gave the reason.
    errno = 0;
    const bool written = root->writeUtf8(file, format, 0, indent, escape) && file.flush();
    const int systemError = errno;
    if (!written || !file.commit()) {
        const QString reason = !written && systemError != 0 ? qt_error_string(systemError) : file.errorString();
        qvLog->log(QvLog_Interface::Type_error, QStringLiteral("Can't write file %1: %2").arg(path, reason));
        file.cancelWriting();
        return false;
    }
    qvLog->log(QvLog_Interface::Type_info, QStringLiteral("File saved..."));
    return true;
}
