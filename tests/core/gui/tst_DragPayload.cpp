// The panel's drag payloads as bytes: the format other program versions
// depend on, the bounds every payload from outside is read with (each
// broken one refused whole, with a line naming the bound), a seeded pass of
// garbled payloads of every format, and that a drag's payload is read once
// per drag.
#include "DragPayload.h"

#include "ForeignDragRefusal.h"
#include "QtPrinters.h"
#include "QvXmlStore.h"

#include <QDataStream>
#include <QDomDocument>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

const QString label = QStringLiteral("<label id=\"a\" title=\"A\"/>");

// Elements nested `depth` levels deep.
QString nested(int depth)
{
    return QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
}

template <typename... Values>
QByteArray streamed(const Values&... values)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    (stream << ... << values);
    return bytes;
}

// A group whose attribute has a prefix no namespace declares, holding
// `labels` labels: read without namespaces, as the DOM reads it.
QString prefixedGroup(int labels)
{
    return QStringLiteral("<group id=\"g\" p:x=\"1\">") + QStringLiteral("<label p:y=\"2\"/>").repeated(labels)
           + QStringLiteral("</group>");
}

// Elements nested `depth` levels deep as the DOM holds them, while the text
// itself nests none: an internal entity opens `depth / 2` levels wherever it
// is used (twice), and the end tags follow.
QString nestedByEntity(int depth)
{
    const int half = depth / 2;
    return QStringLiteral("<!DOCTYPE r [<!ENTITY e \"") + QStringLiteral("<a>").repeated(half)
           + QStringLiteral("\">]><r>&e;&e;") + QStringLiteral("</a>").repeated(2 * half) + QStringLiteral("</r>");
}

// An internal entity of 4000 characters used `uses` times in the text: 80
// million characters from a payload of 60 KB at 20000 uses.
QString expandedByEntity(int uses)
{
    return QStringLiteral("<!DOCTYPE r [<!ENTITY e \"") + QString(4000, 'x') + QStringLiteral("\">]><r>")
           + QStringLiteral("&e;").repeated(uses) + QStringLiteral("</r>");
}

// `count` entity declarations of one character each, the last used once: a
// 704 KB payload at 16000.
QString declaringEntities(int count)
{
    QString declarations;
    for (int i = 0; i < count; ++i)
        declarations += QStringLiteral("<!ENTITY e%1 \"x\">").arg(i);
    return QStringLiteral("<!DOCTYPE r [") + declarations + QStringLiteral("]><r>&e%1;</r>").arg(count - 1);
}

// Two entities, 1000 start tags and 1000 end tags, each used `uses` times.
QString nestedByTwoEntities(int uses)
{
    return QStringLiteral("<!DOCTYPE r [<!ENTITY o \"") + QStringLiteral("<a>").repeated(1000)
           + QStringLiteral("\"><!ENTITY c \"") + QStringLiteral("</a>").repeated(1000) + QStringLiteral("\">]><r>")
           + QStringLiteral("&o;").repeated(uses) + QStringLiteral("&c;").repeated(uses) + QStringLiteral("</r>");
}

// The elements of a read document and their deepest nesting (the document
// element at 1), walked without recursion.
struct Shape
{
    int elements = 0;
    int depth = 0;
};

Shape shapeOf(const QDomElement& top)
{
    Shape shape;
    std::vector<std::pair<QDomElement, int>> open;
    if (!top.isNull())
        open.emplace_back(top, 1);
    while (!open.empty()) {
        const auto [element, depth] = open.back();
        open.pop_back();
        ++shape.elements;
        shape.depth = qMax(shape.depth, depth);
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            open.emplace_back(child, depth + 1);
    }
    return shape;
}

// The length prefix of a QString claiming `characters`, with nothing after.
QByteArray claimedString(quint32 characters)
{
    return streamed(quint32(characters * 2));
}

} // namespace

// The bytes are QDataStream's: text and offset, then, only when there is
// anything to carry, the busy line and the face states as compact JSON.
TEST(DragPayload, WritesTheFormatOtherVersionsRead)
{
    EXPECT_EQ(DragPayload::instanceBytes(nullptr, label, QPoint(3, 4), QString()), streamed(label, QPoint(3, 4)));
    EXPECT_EQ(DragPayload::instanceBytes(nullptr, label, QPoint(3, 4), QStringLiteral("busy")),
              streamed(label, QPoint(3, 4), QStringLiteral("busy"), QByteArray()));
    EXPECT_EQ(DragPayload::templateBytes(label), streamed(QVariant(label)));
    EXPECT_EQ(DragPayload::signalBytes(QStringLiteral("motor.speed"), true, false),
              streamed(QStringLiteral("motor.speed"), true, false));

    const QByteArray faces = R"([{"checked":true},{}])";
    const DragPayload::Item item = DragPayload::readInstance(
        streamed(QStringLiteral("<testContainer><label/></testContainer>"), QPoint(1, 2), QStringLiteral("busy"),
                 faces));
    ASSERT_EQ(item.refusal, QString());
    EXPECT_EQ(item.element.tagName(), "testContainer");
    EXPECT_EQ(item.offset, QPoint(1, 2));
    EXPECT_EQ(item.busyRefusal, "busy");
    EXPECT_EQ(QJsonDocument(item.faceStates).toJson(QJsonDocument::Compact), faces);

    // An older program's item stops after the offset.
    const DragPayload::Item older = DragPayload::readInstance(streamed(label, QPoint()));
    EXPECT_EQ(older.refusal, QString());
    EXPECT_EQ(older.element.attribute("id"), "a");

    const DragPayload::Item kind = DragPayload::readTemplate(DragPayload::templateBytes(label));
    EXPECT_EQ(kind.refusal, QString());
    EXPECT_EQ(kind.element.tagName(), "label");

    const DragPayload::Signal row = DragPayload::readSignal(
        DragPayload::signalBytes(QStringLiteral("ctrl.mode"), false, true)
        + DragPayload::signalBytes(QStringLiteral("other"), true, false));
    EXPECT_EQ(row.refusal, QString());
    EXPECT_EQ(row.path, "ctrl.mode");
    EXPECT_FALSE(row.singleBit);
    EXPECT_TRUE(row.hasEnumeration);

    // At the bounds, still read, however the DOM comes by its elements.
    EXPECT_EQ(DragPayload::readInstance(streamed(nested(QvXmlStore::maximumDepth), QPoint())).refusal, QString());
    const DragPayload::Item prefixed =
        DragPayload::readInstance(streamed(prefixedGroup(DragPayload::maximumElements - 1), QPoint()));
    EXPECT_EQ(prefixed.refusal, QString());
    EXPECT_EQ(shapeOf(prefixed.element).elements, DragPayload::maximumElements);
    const DragPayload::Item expanded =
        DragPayload::readTemplate(DragPayload::templateBytes(nestedByEntity(QvXmlStore::maximumDepth - 2)));
    EXPECT_EQ(expanded.refusal, QString());
    EXPECT_EQ(shapeOf(expanded.element).depth, QvXmlStore::maximumDepth - 1);
    // As many face states as elements may be, brackets and quotes in them.
    QByteArray states = R"([{"t":"a,]}[{\""})";
    for (int index = 1; index < DragPayload::maximumElements; ++index)
        states += ",{}";
    states += "]";
    const DragPayload::Item manyFaces = DragPayload::readInstance(streamed(label, QPoint(), QString(), states));
    EXPECT_EQ(manyFaces.refusal, QString());
    ASSERT_EQ(manyFaces.faceStates.size(), DragPayload::maximumElements);
    EXPECT_EQ(manyFaces.faceStates.at(0).toObject().value("t").toString(), "a,]}[{\"");
    EXPECT_EQ(DragPayload::readSignal(streamed(QString(DragPayload::maximumPathLength, 'p'), false, false)).refusal,
              QString());
}

// Every bound, broken once: refused whole, with the line that names it.
TEST(DragPayload, RefusesEachBrokenBoundWithItsLine)
{
    enum Format { instance, kind, signal };
    const QString manyElements =
        QStringLiteral("<a>") + QStringLiteral("<b/>").repeated(DragPayload::maximumElements) + QStringLiteral("</a>");
    QByteArray manyFaces = "[";
    for (int index = 0; index <= DragPayload::maximumElements; ++index)
        manyFaces += index ? ",{}" : "{}";
    manyFaces += "]";
    struct Case
    {
        const char* what;
        Format format;
        QByteArray bytes;
        QString line;
    };
    const Case cases[] = {
        {"item too deep", instance, streamed(nested(QvXmlStore::maximumDepth + 1), QPoint()),
         "Drop refused: the dragged item nests its elements deeper than 2048 levels"},
        {"item nested 200000 deep", instance, streamed(nested(200000), QPoint()),
         "Drop refused: the dragged item nests its elements deeper than 2048 levels"},
        {"kind too deep", kind, DragPayload::templateBytes(nested(5000)),
         "Drop refused: the dragged kind nests its elements deeper than 2048 levels"},
        {"item too large", instance, QByteArray(DragPayload::maximumBytes + 1, 'x'),
         "Drop refused: the dragged item is larger than 16777216 bytes"},
        {"kind too large", kind, QByteArray(DragPayload::maximumBytes + 1, 'x'),
         "Drop refused: the dragged kind is larger than 16777216 bytes"},
        {"signal row too large", signal, QByteArray(DragPayload::maximumBytes + 1, 'x'),
         "Drop refused: the dragged signal row is larger than 16777216 bytes"},
        {"too many elements", instance, streamed(manyElements, QPoint()),
         "Drop refused: the dragged item holds more than 65536 elements"},
        {"kind of too many elements", kind, DragPayload::templateBytes(manyElements),
         "Drop refused: the dragged kind holds more than 65536 elements"},
        // The DOM takes a name whose prefix no namespace declares.
        {"too many elements, one attribute of an undeclared prefix", instance,
         streamed(prefixedGroup(DragPayload::maximumElements), QPoint()),
         "Drop refused: the dragged item holds more than 65536 elements"},
        {"70000 labels of an undeclared prefix", kind, DragPayload::templateBytes(prefixedGroup(70000)),
         "Drop refused: the dragged kind holds more than 65536 elements"},
        // Deeper once the entity is expanded than the text shows.
        {"item nested too deep by an internal entity", instance,
         streamed(nestedByEntity(QvXmlStore::maximumDepth), QPoint()),
         "Drop refused: the dragged item nests its elements deeper than 2048 levels"},
        // Its entity of 4050 characters within the bound on one entity.
        {"kind nested 2700 deep by an internal entity", kind, DragPayload::templateBytes(nestedByEntity(2700)),
         "Drop refused: the dragged kind nests its elements deeper than 2048 levels"},
        {"item nested 100000 deep by two entities", instance, streamed(nestedByTwoEntities(100), QPoint()),
         "Drop refused: the dragged item nests its elements deeper than 2048 levels"},
        {"item expanding to 80 million characters", instance, streamed(expandedByEntity(20000), QPoint()),
         "Drop refused: the dragged item expands its entities to more than 1048576 characters"},
        {"kind expanding to 80 million characters", kind, DragPayload::templateBytes(expandedByEntity(20000)),
         "Drop refused: the dragged kind expands its entities to more than 1048576 characters"},
        {"item declaring 16000 entities", instance, streamed(declaringEntities(16000), QPoint()),
         "Drop refused: the dragged item declares more than 256 entities"},
        {"kind declaring 257 entities", kind, DragPayload::templateBytes(declaringEntities(257)),
         "Drop refused: the dragged kind declares more than 256 entities"},
        {"item of an entity past its length", instance,
         streamed(QStringLiteral("<!DOCTYPE r [<!ENTITY a \"") + QString(5000, 'x')
                      + QStringLiteral("\"><!ENTITY b \"&a;\"><!ENTITY c \"y\">]><r>&c;</r>"),
                  QPoint()),
         "Drop refused: the dragged item expands its entity 'a' to more than 4096 characters"},
        {"item no XML", instance, streamed(QStringLiteral("<a><b></a>"), QPoint()),
         "Drop refused: the dragged item is no well-formed XML: tag mismatch. line 1, column 10"},
        {"item cut short", instance, streamed(label).left(10),
         "Drop refused: the dragged item is cut short or garbled"},
        {"busy line of a huge count", instance, streamed(label, QPoint()) + claimedString(0x7ffffff0u),
         "Drop refused: the dragged item carries a busy line longer than 4096 characters"},
        {"busy line too long", instance,
         streamed(label, QPoint(), QString(DragPayload::maximumBusyLength + 1, 'b'), QByteArray()),
         "Drop refused: the dragged item carries a busy line longer than 4096 characters"},
        {"faces of a huge count", instance, streamed(label, QPoint(), QString()) + streamed(quint32(0x7ffffff0u)),
         "Drop refused: the dragged item is cut short or garbled"},
        {"garbage faces", instance, streamed(label, QPoint(), QString(), QByteArray("\x01garbage")),
         "Drop refused: the dragged item carries face states that are no JSON array"},
        {"faces not an array", instance, streamed(label, QPoint(), QString(), QByteArray("{}")),
         "Drop refused: the dragged item carries face states that are no JSON array"},
        {"too many faces", instance, streamed(label, QPoint(), QString(), manyFaces),
         "Drop refused: the dragged item carries more than 65536 face states"},
        // Counted before they are parsed: the count refuses them, not the
        // end that is missing.
        {"too many faces, never closed", instance, streamed(label, QPoint(), QString(), manyFaces.chopped(1)),
         "Drop refused: the dragged item carries more than 65536 face states"},
        {"too many faces, holding brackets and quotes", instance,
         streamed(label, QPoint(), QString(), QByteArray(R"([{"a":"],[\"{"},)") + manyFaces.mid(1)),
         "Drop refused: the dragged item carries more than 65536 face states"},
        {"faces an object holding an array", instance,
         streamed(label, QPoint(), QString(), QByteArray(R"( {"a":[{},{}]})")),
         "Drop refused: the dragged item carries face states that are no JSON array"},
        {"signal path of a huge count", signal, claimedString(0x7ffffff0u),
         "Drop refused: the dragged signal row names a path longer than 4096 characters"},
        {"signal path too long", signal, streamed(QString(DragPayload::maximumPathLength + 1, 'p'), false, false),
         "Drop refused: the dragged signal row names a path longer than 4096 characters"},
        {"signal row empty path", signal, streamed(QString(), false, false),
         "Drop refused: the dragged signal row is cut short or garbled"},
        {"kind a string list", kind, streamed(QVariant(QStringList{label})),
         "Drop refused: the dragged kind is no text"},
        {"kind a list claiming a huge count", kind,
         streamed(quint32(QMetaType::QVariantList), qint8(0), quint32(0x7fffffff)),
         "Drop refused: the dragged kind is no text"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        if (test.format == signal) {
            const DragPayload::Signal read = DragPayload::readSignal(test.bytes);
            EXPECT_EQ(read.refusal, test.line);
            EXPECT_EQ(read.path, QString());
            continue;
        }
        const DragPayload::Item read =
            test.format == instance ? DragPayload::readInstance(test.bytes) : DragPayload::readTemplate(test.bytes);
        EXPECT_EQ(read.refusal, test.line);
        EXPECT_TRUE(read.element.isNull());
        EXPECT_TRUE(read.document.isNull());
        EXPECT_EQ(read.busyRefusal, QString());
        EXPECT_TRUE(read.faceStates.isEmpty());
    }
}

// A seeded, bounded pass of garbled and cut payloads of every format: each
// is read whole or refused with a line, an item read holds no more elements,
// nested no deeper, than the bounds allow, and nothing crashes or trips a
// sanitizer on the way. Among the seeds are items just past the bounds in
// ways a quick look at the text misses: an undeclared prefix, an entity.
TEST(DragPayload, GarbledPayloadsAreReadWholeOrRefused)
{
    enum Format { kind, instance, signal };
    struct Seed
    {
        Format format;
        QByteArray bytes;
        int rounds;
    };
    const Seed seeds[] = {
        {kind, DragPayload::templateBytes(QStringLiteral("<testContainer id=\"c\"><label id=\"l\"/></testContainer>")),
         1000},
        {instance,
         streamed(QStringLiteral("<testContainer id=\"c\"><label id=\"l\"/></testContainer>"), QPoint(2, 3),
                  QStringLiteral("busy"), QByteArray(R"([{"a":1},{}])")),
         1000},
        {signal, DragPayload::signalBytes(QStringLiteral("motor.speed"), true, true), 1000},
        {instance, streamed(QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE g [<!ENTITY e \"<b/><c/>\">]>"
                                           "<g xmlns:q=\"urn:q\" q:a=\"1\">&e;<p:d/><![CDATA[<x>]]></g>"),
                            QPoint()),
         1000},
        {kind, DragPayload::templateBytes(prefixedGroup(DragPayload::maximumElements)), 20},
        {instance, streamed(nestedByEntity(QvXmlStore::maximumDepth + 2), QPoint()), 100},
        {kind, DragPayload::templateBytes(expandedByEntity(300)), 50},
    };
    std::mt19937 random(20261214);
    int read = 0;
    int rounds = 0;
    for (const Seed& seed : seeds) {
        for (int round = 0; round < seed.rounds; ++round, ++rounds) {
            // The first round reads the seed itself.
            QByteArray bytes = seed.bytes;
            const int changes = round == 0 ? 0 : 1 + int(random() % 6);
            for (int change = 0; change < changes; ++change) {
                const int at = int(random() % unsigned(bytes.size()));
                switch (random() % 4) {
                case 0:
                    bytes[at] = char(random() % 256);
                    break;
                case 1:
                    bytes.insert(at, char(random() % 256));
                    break;
                case 2:
                    bytes.remove(at, 1 + int(random() % 4));
                    break;
                default:
                    // A length or count made huge.
                    bytes[at] = char(0x7f);
                    break;
                }
                if (bytes.isEmpty())
                    bytes = seed.bytes;
            }
            SCOPED_TRACE(bytes.left(512).toHex().toStdString());
            if (seed.format == signal) {
                const DragPayload::Signal row = DragPayload::readSignal(bytes);
                EXPECT_NE(row.refusal.isEmpty(), row.path.isEmpty());
                read += row.refusal.isEmpty();
                continue;
            }
            const DragPayload::Item item =
                seed.format == kind ? DragPayload::readTemplate(bytes) : DragPayload::readInstance(bytes);
            EXPECT_NE(item.refusal.isEmpty(), item.element.isNull());
            EXPECT_LE(item.busyRefusal.size(), DragPayload::maximumBusyLength);
            EXPECT_LE(item.faceStates.size(), DragPayload::maximumElements);
            const Shape shape = shapeOf(item.element);
            EXPECT_LE(shape.elements, DragPayload::maximumElements);
            EXPECT_LE(shape.depth, QvXmlStore::maximumDepth);
            read += item.refusal.isEmpty();
        }
    }
    // The pass reaches both ends.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, rounds);
}

namespace {

// Data like another program's drag: Qt's own subclass, which fetches the
// bytes from the window system each time they are asked for.
class FetchingMimeData : public QMimeData
{
public:
    explicit FetchingMimeData(QByteArray bytes, QString format = DragPayload::instanceFormat)
        : bytes(std::move(bytes))
        , format(std::move(format))
    {
    }
    QStringList formats() const override { return {format}; }
    mutable int fetches = 0;

protected:
    QVariant retrieveData(const QString& asked, QVariant::Type) const override
    {
        if (asked != format)
            return QVariant();
        ++fetches;
        return bytes;
    }

private:
    QByteArray bytes;
    QString format;
};

} // namespace

// Read once per drag: asked at every step of the pointer, another program's
// data is fetched once, until a drag enters a window anew (Qt keeps one data
// object for all of that program's drags); this program's own data is read
// again only when its bytes change.
TEST(DragPayload, ReadsADragsPayloadOncePerDrag)
{
    FetchingMimeData foreign(streamed(label, QPoint(1, 1)));
    for (int step = 0; step < 20; ++step)
        EXPECT_EQ(DragPayload::instance(&foreign).element.attribute("id"), "a");
    EXPECT_EQ(DragPayload::refusal(&foreign), QString());
    EXPECT_EQ(foreign.fetches, 1);

    QWindow window;
    QMimeData none;
    QDragEnterEvent enter(QPoint(), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &enter);
    EXPECT_EQ(DragPayload::instance(&foreign).offset, QPoint(1, 1));
    EXPECT_EQ(foreign.fetches, 2);

    QMimeData own;
    own.setData(DragPayload::instanceFormat, streamed(label, QPoint(5, 5)));
    EXPECT_EQ(DragPayload::instance(&own).offset, QPoint(5, 5));
    own.setData(DragPayload::instanceFormat, streamed(nested(3000), QPoint(6, 6)));
    EXPECT_EQ(DragPayload::refusal(&own), "Drop refused: the dragged item nests its elements deeper than 2048 levels");
    own.setData(DragPayload::instanceFormat, streamed(label, QPoint(7, 7)));
    EXPECT_EQ(DragPayload::instance(&own).offset, QPoint(7, 7));
    // A format the data does not hold reads as nothing, refused or not.
    EXPECT_TRUE(DragPayload::templateOf(&own).element.isNull());
    EXPECT_EQ(DragPayload::templateOf(&own).refusal, QString());
}

// Another program's signal row refused at every step of the pointer over
// an item: fetched once for the drag, however often the refusal is noted
// for the release.
TEST(DragPayload, ForeignSignalRowRefusedAtEveryStepIsFetchedOnce)
{
    FetchingMimeData row(DragPayload::signalBytes(QStringLiteral("motor.speed"), true, false),
                         DragPayload::signalFormat);
    QWindow window;
    QMimeData none;
    QDragEnterEvent enter(QPoint(), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(&window, &enter);
    QWidget item;
    for (int step = 0; step < 7; ++step) {
        QDragMoveEvent move(QPoint(step, step), Qt::CopyAction, &row, Qt::RightButton, Qt::NoModifier);
        ForeignDragRefusal::note(&item, &move, true);
    }
    EXPECT_EQ(DragPayload::signalOf(&row).path, "motor.speed");
    EXPECT_EQ(row.fetches, 1);
}
