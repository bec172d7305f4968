// The panel's drag payloads as bytes: the format other program versions
// depend on, the bounds every payload from outside is read with (each
// broken one refused whole, with a line naming the bound), a seeded pass of
// garbled payloads of every format, and that a drag's payload is read once
// per drag.
#include "DragPayload.h"

#include "QvXmlStore.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMimeData>
#include <QStringList>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <random>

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

    // At the bounds, still read.
    EXPECT_EQ(DragPayload::readInstance(streamed(nested(QvXmlStore::maximumDepth), QPoint())).refusal, QString());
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
// is read whole or refused with a line, and nothing crashes or trips a
// sanitizer on the way.
TEST(DragPayload, GarbledPayloadsAreReadWholeOrRefused)
{
    const QByteArray seeds[] = {
        DragPayload::templateBytes(QStringLiteral("<testContainer id=\"c\"><label id=\"l\"/></testContainer>")),
        streamed(QStringLiteral("<testContainer id=\"c\"><label id=\"l\"/></testContainer>"), QPoint(2, 3),
                 QStringLiteral("busy"), QByteArray(R"([{"a":1},{}])")),
        DragPayload::signalBytes(QStringLiteral("motor.speed"), true, true),
    };
    std::mt19937 random(20261214);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        const int format = round % 3;
        QByteArray bytes = seeds[format];
        const int changes = 1 + int(random() % 6);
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
                bytes = seeds[format];
        }
        SCOPED_TRACE(bytes.toHex().toStdString());
        if (format == 2) {
            const DragPayload::Signal row = DragPayload::readSignal(bytes);
            EXPECT_NE(row.refusal.isEmpty(), row.path.isEmpty());
            read += row.refusal.isEmpty();
        } else {
            const DragPayload::Item item =
                format == 0 ? DragPayload::readTemplate(bytes) : DragPayload::readInstance(bytes);
            EXPECT_NE(item.refusal.isEmpty(), item.element.isNull());
            EXPECT_LE(item.busyRefusal.size(), DragPayload::maximumBusyLength);
            read += item.refusal.isEmpty();
        }
    }
    // The pass reaches both ends.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, 3000);
}

namespace {

// Data like another program's drag: Qt's own subclass, which fetches the
// bytes from the window system each time they are asked for.
class FetchingMimeData : public QMimeData
{
public:
    explicit FetchingMimeData(QByteArray bytes) : bytes(std::move(bytes)) {}
    QStringList formats() const override { return {DragPayload::instanceFormat}; }
    mutable int fetches = 0;

protected:
    QVariant retrieveData(const QString& format, QVariant::Type) const override
    {
        if (format != DragPayload::instanceFormat)
            return QVariant();
        ++fetches;
        return bytes;
    }

private:
    QByteArray bytes;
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
