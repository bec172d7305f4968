#include "DragPayload.h"

#include "PlatformDragPointer.h"
#include "Plugin_GuiItem_Widget.h"
#include "QvXmlDomParser.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMimeData>
#include <QObject>
#include <QPointer>

#include <typeinfo>

const QString DragPayload::initFormat = QStringLiteral("application/kavrio-init");
const QString DragPayload::instanceFormat = QStringLiteral("application/kavrio-instance");
const QString DragPayload::signalFormat = QStringLiteral("application/kavrio-signal");

Version DragPayload::itemVersion()
{
    return Version(QStringLiteral("2.38"));
}

namespace {

// The payloads as the lines name them.
const QString itemNoun = QStringLiteral("the dragged item");
const QString kindNoun = QStringLiteral("the dragged kind");
const QString signalNoun = QStringLiteral("the dragged signal row");

QString refused(const QString& what, const QString& why)
{
    return QStringLiteral("Drop refused: %1 %2").arg(what, why);
}

QString tooLarge(const QString& what)
{
    return refused(what, QStringLiteral("is larger than %1 bytes").arg(DragPayload::maximumBytes));
}

QString cutShort(const QString& what)
{
    return refused(what, QStringLiteral("is cut short or garbled"));
}

// The length in characters that the QString at the stream's position
// claims, without reading it; -1 for a null string or a stream at its end.
qint64 claimedLength(const QByteArray& bytes, int at)
{
    if (bytes.size() - at < 4)
        return -1;
    QDataStream stream(bytes.mid(at, 4));
    quint32 length = 0;
    stream >> length;
    return length == 0xffffffffu ? -1 : qint64(length / 2);
}

// The entries of the JSON array the text holds, counted without parsing it
// (a parsed document costs many times its text) and only up to one past
// `bound`; -1 when the text is no array. Strings are skipped whole, so that
// the brackets and commas in them count for nothing; text that is no JSON
// after all is left to the parser.
int arrayEntriesUpTo(const QByteArray& text, int bound)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const int size = text.size();
    int at = 0;
    while (at < size && isSpace(text.at(at)))
        ++at;
    if (at == size || text.at(at) != '[')
        return -1;
    // The nesting below the array's own brackets.
    int depth = 0;
    int entries = 0;
    bool inEntry = false;
    for (++at; at < size; ++at) {
        const char c = text.at(at);
        if (isSpace(c))
            continue;
        if (depth == 0) {
            if (c == ']')
                break;
            if (c == ',') {
                inEntry = false;
                continue;
            }
            if (!inEntry) {
                inEntry = true;
                if (++entries > bound)
                    return entries;
            }
        }
        if (c == '"') {
            for (++at; at < size && text.at(at) != '"'; ++at) {
                if (text.at(at) == '\\')
                    ++at;
            }
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return entries;
}

// The element of an item's or a kind's XML text, read within the bounds
// (the parser and every walk over a DOM recurse) by the reader of every
// document from outside: the number and the nesting of the elements and the
// text their entities add, as the DOM parser itself reads them (entities
// expanded, whatever prefixes the names carry), with no DOM built, and only
// then the DOM.
DragPayload::Item parseItemText(const QString& text, const QString& what)
{
    DragPayload::Item read;
    QvXmlDomParser parser = QvXmlDomParser::forDocuments();
    parser.maximumElements = DragPayload::maximumElements;
    if (parser.readDocument(text, &read.document)) {
        read.element = read.document.documentElement();
        return read;
    }
    switch (parser.broken) {
    case QvXmlDomParser::Bound::elements:
        read.refusal = refused(what, QStringLiteral("holds more than %1 elements").arg(parser.maximumElements));
        break;
    case QvXmlDomParser::Bound::depth:
        read.refusal =
            refused(what, QStringLiteral("nests its elements deeper than %1 levels").arg(parser.maximumDepth));
        break;
    case QvXmlDomParser::Bound::expansion:
        read.refusal = refused(
            what, QStringLiteral("expands its entities to more than %1 characters").arg(parser.maximumExpansion));
        break;
    case QvXmlDomParser::Bound::declarations:
        read.refusal =
            refused(what, QStringLiteral("declares more than %1 entities").arg(parser.maximumDeclarations));
        break;
    case QvXmlDomParser::Bound::entity:
        read.refusal = refused(what, QStringLiteral("expands its entity '%1' to more than %2 characters")
                                         .arg(parser.entityName)
                                         .arg(QvXmlDomParser::entityCharacterLimit));
        break;
    case QvXmlDomParser::Bound::none:
        read.refusal = refused(what, QStringLiteral("is no well-formed XML: %1. line %2, column %3")
                                         .arg(parser.quotedMessage(), QString::number(parser.line),
                                              QString::number(parser.column)));
        break;
    }
    return read;
}

// --- Keeping a drag's payload for the drag -----------------------------------------

// Counts the drags that enter a window of this program. Qt keeps the data
// of every drag from another program in one object, so a new count is what
// tells its drags apart, together with the window system's count of such
// drags (PlatformDragPointer::foreignDragEntries): Qt sends no enter when
// the next drag comes over the window the last one was over, as after a
// source that ended without leaving.
class DragEntries : public QObject
{
public:
    struct Count
    {
        quint64 enters = 0;
        quint64 foreignEnters = 0;
        bool operator!=(const Count& other) const
        {
            return enters != other.enters || foreignEnters != other.foreignEnters;
        }
    };

    static Count current()
    {
        static QPointer<DragEntries> watch;
        if (!watch && QCoreApplication::instance()) {
            // One for the program, going with it.
            watch = new DragEntries(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
        return Count{count, PlatformDragPointer::foreignDragEntries()};
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter && watched->isWindowType())
            ++count;
        return false;
    }

private:
    using QObject::QObject;
    static inline quint64 count = 0;
};

template <typename Read>
struct Kept
{
    QPointer<const QMimeData> data;
    DragEntries::Count entry;
    // This program's own data: the bytes read, which are the data's own
    // as long as it keeps them.
    QByteArray bytes;
    Read read;
};

template <typename Read>
Read keptRead(Kept<Read>& kept, const QMimeData* data, const QString& format, Read (*reader)(const QByteArray&))
{
    if (!data || !data->hasFormat(format))
        return Read();
    const DragEntries::Count entry = DragEntries::current();
    // A plain QMimeData is this program's own: asking it for its bytes
    // costs nothing, and they are shared with it as long as they stay.
    if (typeid(*data) == typeid(QMimeData)) {
        const QByteArray bytes = data->data(format);
        if (kept.data != data || bytes.constData() != kept.bytes.constData() || bytes.size() != kept.bytes.size())
            kept = Kept<Read>{data, entry, bytes, reader(bytes)};
        return kept.read;
    }
    if (kept.data != data || kept.entry != entry)
        kept = Kept<Read>{data, entry, QByteArray(), reader(data->data(format))};
    return kept.read;
}

} // namespace

QByteArray DragPayload::instanceBytes(const AbstractTreeItem* item, const QString& text, const QPoint& offset,
                                      const QString& busyRefusal)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << text << offset;
    QJsonArray faces;
    bool anyFace = false;
    if (item)
        collectFaceStates(item, faces, &anyFace);
    if (anyFace || !busyRefusal.isEmpty())
        stream << busyRefusal << (anyFace ? QJsonDocument(faces).toJson(QJsonDocument::Compact) : QByteArray());
    return payload;
}

QByteArray DragPayload::templateBytes(const QString& text)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << QVariant(text);
    return bytes;
}

QByteArray DragPayload::signalBytes(const QString& path, bool singleBit, bool hasEnumeration)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << path << singleBit << hasEnumeration;
    return bytes;
}

DragPayload::Item DragPayload::readInstance(const QByteArray& bytes)
{
    Item read;
    if (bytes.size() > maximumBytes) {
        read.refusal = tooLarge(itemNoun);
        return read;
    }
    QDataStream stream(bytes);
    QString text;
    QPoint offset;
    stream >> text >> offset;
    if (stream.status() != QDataStream::Ok) {
        read.refusal = cutShort(itemNoun);
        return read;
    }
    QString busyRefusal;
    QJsonArray faceStates;
    if (!stream.atEnd()) {
        const int at = int(stream.device()->pos());
        if (claimedLength(bytes, at) > maximumBusyLength) {
            read.refusal = refused(itemNoun, QStringLiteral("carries a busy line longer than %1 characters")
                                                 .arg(maximumBusyLength));
            return read;
        }
        QByteArray faces;
        stream >> busyRefusal >> faces;
        if (stream.status() != QDataStream::Ok) {
            read.refusal = cutShort(itemNoun);
            return read;
        }
        if (!faces.isEmpty()) {
            // Counted before they are parsed: the bound is what keeps the
            // parse's cost down.
            const int entries = arrayEntriesUpTo(faces, maximumElements);
            if (entries < 0) {
                read.refusal = refused(itemNoun, QStringLiteral("carries face states that are no JSON array"));
                return read;
            }
            if (entries > maximumElements) {
                read.refusal = refused(itemNoun, QStringLiteral("carries more than %1 face states")
                                                     .arg(maximumElements));
                return read;
            }
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(faces, &error);
            if (error.error != QJsonParseError::NoError || !document.isArray()) {
                read.refusal = refused(itemNoun, QStringLiteral("carries face states that are no JSON array"));
                return read;
            }
            faceStates = document.array();
            if (faceStates.size() > maximumElements) {
                read.refusal = refused(itemNoun, QStringLiteral("carries more than %1 face states")
                                                     .arg(maximumElements));
                return read;
            }
        }
    }
    read = parseItemText(text, itemNoun);
    if (!read.refusal.isEmpty())
        return read;
    read.offset = offset;
    read.busyRefusal = busyRefusal;
    read.faceStates = faceStates;
    return read;
}

DragPayload::Item DragPayload::readTemplate(const QByteArray& bytes)
{
    Item read;
    if (bytes.size() > maximumBytes) {
        read.refusal = tooLarge(kindNoun);
        return read;
    }
    // A variant of any other type is not decoded at all: a list type
    // reserves room for whatever count the bytes claim before it reads an
    // entry.
    QDataStream typeStream(bytes);
    quint32 type = QMetaType::UnknownType;
    typeStream >> type;
    if (typeStream.status() != QDataStream::Ok) {
        read.refusal = cutShort(kindNoun);
        return read;
    }
    if (type != QMetaType::QString) {
        read.refusal = refused(kindNoun, QStringLiteral("is no text"));
        return read;
    }
    QDataStream stream(bytes);
    QVariant value;
    stream >> value;
    if (stream.status() != QDataStream::Ok || value.userType() != QMetaType::QString) {
        read.refusal = cutShort(kindNoun);
        return read;
    }
    return parseItemText(value.toString(), kindNoun);
}

DragPayload::Signal DragPayload::readSignal(const QByteArray& bytes)
{
    Signal read;
    if (bytes.size() > maximumBytes) {
        read.refusal = tooLarge(signalNoun);
        return read;
    }
    if (claimedLength(bytes, 0) > maximumPathLength) {
        read.refusal =
            refused(signalNoun, QStringLiteral("names a path longer than %1 characters").arg(maximumPathLength));
        return read;
    }
    // The first record; any after it are not read.
    QDataStream stream(bytes);
    stream >> read.path >> read.singleBit >> read.hasEnumeration;
    if (stream.status() != QDataStream::Ok || read.path.isEmpty())
        return Signal{QString(), false, false, cutShort(signalNoun)};
    return read;
}

DragPayload::Item DragPayload::instance(const QMimeData* data)
{
    static Kept<Item> kept;
    return keptRead(kept, data, instanceFormat, &DragPayload::readInstance);
}

DragPayload::Item DragPayload::templateOf(const QMimeData* data)
{
    static Kept<Item> kept;
    return keptRead(kept, data, initFormat, &DragPayload::readTemplate);
}

DragPayload::Signal DragPayload::signalOf(const QMimeData* data)
{
    static Kept<Signal> kept;
    return keptRead(kept, data, signalFormat, &DragPayload::readSignal);
}

QString DragPayload::refusal(const QMimeData* data)
{
    if (!data)
        return QString();
    if (data->hasFormat(instanceFormat))
        return instance(data).refusal;
    if (data->hasFormat(initFormat))
        return templateOf(data).refusal;
    if (data->hasFormat(signalFormat))
        return signalOf(data).refusal;
    return QString();
}

void DragPayload::collectFaceStates(const AbstractTreeItem* item, QJsonArray& states, bool* any)
{
    const auto* widget = dynamic_cast<const Plugin_GuiItem_Widget*>(item);
    const QVariantMap state = widget ? widget->faceState() : QVariantMap();
    *any = *any || !state.isEmpty();
    states.append(QJsonObject::fromVariantMap(state));
    for (int index = 0; index < item->getTreeItemChildCount(); ++index)
        collectFaceStates(item->getTreeItemChildAt(index), states, any);
}

void DragPayload::applyFaceStates(AbstractTreeItem* item, const QJsonArray& states, int* next)
{
    const QJsonObject state = states.at((*next)++).toObject();
    if (auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item); widget && !state.isEmpty())
        widget->takeFaceState(state.toVariantMap());
    for (int index = 0; index < item->getTreeItemChildCount(); ++index)
        applyFaceStates(item->getTreeItemChildAt(index), states, next);
}
