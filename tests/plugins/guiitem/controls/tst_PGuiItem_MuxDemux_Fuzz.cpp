// The mux-demux item's packing and unpacking under random input, through
// real signals, checked against the bit-at-a-time reference packer: random
// arrays of 0 to 300 bytes, fields of every width from 1 to 64 bits at bit
// positions up to the payload's end and past it. The seed is fixed, so a
// failure repeats; the run is bounded.
#include "ControlsFixture.h"

#include "DataItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "ReferenceBitPacker.h"
#include "Signal_PortIn.h"
#include "Signal_PortOwnerDummy.h"
#include "Version.h"

#include <QDomDocument>
#include <QRandomGenerator>

#include <ostream>

namespace {

constexpr quint16 messageId = 0x1234;
constexpr int fieldCount = 3;
constexpr int rounds = 1500;

// A device of registers "fz.w1" .. "fz.w64", one for every field width.
QString widthSignalsText()
{
    QString text = QStringLiteral("<var name=\"fz\" type=\"device\">");
    for (int width = 1; width <= 64; ++width)
        text += QStringLiteral("<var name=\"w%1\" type=\"register\" data-size=\"%1\"/>").arg(width);
    return text + QStringLiteral("</var>");
}

QString widthSignal(int width)
{
    return QStringLiteral("fz.w%1").arg(width);
}

struct FieldDraw
{
    int width;
    quint64 bitPos;
    bool fits;
};

class MuxDemuxFuzz : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        QDomDocument document;
        ASSERT_TRUE(document.setContent(widthSignalsText()));
        ASSERT_NE(pool.importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1), nullptr);
    }

    void TearDown() override
    {
        reader.disconnectInput(nullptr);
        ControlsFixture::TearDown();
    }

    // An item with one message of `fieldCount` unnamed fields, read from
    // its XML as a project file gives it.
    AbstractTreeItem* itemWithMessage(const char* direction)
    {
        item = create(QStringLiteral("muxDemux"));
        if (!item)
            return nullptr;
        QString text = QStringLiteral("<message id=\"0x1234\" dir=\"%1\">").arg(QLatin1String(direction));
        for (int i = 0; i < fieldCount; ++i)
            text += QStringLiteral("<field/>");
        text += QStringLiteral("</message>");
        QDomDocument document;
        if (!document.setContent(text))
            return nullptr;
        return item->importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1);
    }

    // Widths all different, so that no two fields share a register; mostly
    // a bit position where the field fits the payload, else one past it.
    QVector<FieldDraw> drawFields(quint64 payloadBits)
    {
        QVector<FieldDraw> fields;
        while (fields.size() < fieldCount) {
            const int width = int(random.bounded(1, 65));
            bool taken = false;
            for (const FieldDraw& other : qAsConst(fields))
                taken = taken || other.width == width;
            if (taken)
                continue;
            FieldDraw field{width, 0, false};
            if (payloadBits >= quint64(width) && random.bounded(6) != 0) {
                field.bitPos = random.bounded(quint32(payloadBits - width + 1));
            } else {
                const quint64 firstOutside = payloadBits >= quint64(width) ? payloadBits - width + 1 : 0;
                field.bitPos = firstOutside + random.bounded(80);
            }
            field.fits = field.bitPos + quint64(width) <= payloadBits;
            fields.append(field);
        }
        return fields;
    }

    void placeFields(AbstractTreeItem* message, const QVector<FieldDraw>& fields)
    {
        for (int i = 0; i < fields.size(); ++i) {
            AbstractTreeItem* field = message->getTreeItemChildAt(i);
            field->setKavrioProperty(QStringLiteral("name"), widthSignal(fields[i].width));
            field->setKavrioProperty(QStringLiteral("bit-pos"), QString::number(fields[i].bitPos));
        }
    }

    quint64 randomValue(int width) { return random.generate64() & widthMask(width); }

    void setRegister(int width, quint64 value)
    {
        write(widthSignal(width), QStringLiteral("0x") + QString::number(value, 16));
    }

    quint64 registerValue(int width) { return signal(widthSignal(width))->getValue().toULongLong(); }

    // The array written to "text" since the last look; empty when none.
    bool takeWritten(QByteArray& bytes)
    {
        if (!reader.inPort()->getValue())
            return false;
        bytes = reader.inPort()->value.bytes();
        return true;
    }

    Plugin_GuiItem_Widget* item = nullptr;
    Signal_PortOwnerDummy reader{QStringLiteral("reader")};
    QRandomGenerator random{48};
};

} // namespace

// Every field that fits the received payload gets the reference's bits; a
// field past the payload's end, an array of another id and an array too
// short for an id leave the signals as they were.
TEST_F(MuxDemuxFuzz, UnpacksRandomArraysAsTheReferenceDoes)
{
    AbstractTreeItem* message = itemWithMessage("demux");
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->getTreeItemChildCount(), fieldCount);
    bind(item, "text", QString());

    for (int round = 0; round < rounds; ++round) {
        QByteArray bytes(int(random.bounded(301)), '\0');
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        if (bytes.size() >= 2 && random.bounded(8) != 0) {
            bytes[0] = char(messageId & 0xFF);
            bytes[1] = char(messageId >> 8);
        }
        const QByteArray payload = bytes.size() >= 2 ? bytes.mid(2) : QByteArray();
        const bool served =
            bytes.size() >= 2 && (quint8(bytes[0]) | quint16(quint8(bytes[1])) << 8) == messageId;

        const QVector<FieldDraw> fields = drawFields(quint64(payload.size()) * 8);
        placeFields(message, fields);
        QVector<quint64> before;
        for (const FieldDraw& field : fields) {
            before.append(randomValue(field.width));
            setRegister(field.width, before.last());
        }

        writeBytes("text", bytes);

        for (int i = 0; i < fields.size(); ++i) {
            const FieldDraw& field = fields[i];
            const quint64 expected = served && field.fits ? referenceUnpack(payload, int(field.bitPos), field.width)
                                                          : before[i];
            ASSERT_EQ(registerValue(field.width), expected)
                << "round " << round << ", array of " << bytes.size() << " bytes " << bytes.toHex(' ').constData()
                << ", field " << i << ": width " << field.width << " at bit " << field.bitPos;
        }
    }
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

// Each value sends the message; the last array sent holds every fitting
// field's value where the reference puts it, and nothing of a field past
// the payload's end. A length beyond 256 bytes sends nothing.
TEST_F(MuxDemuxFuzz, PacksRandomValuesAsTheReferenceDoes)
{
    AbstractTreeItem* message = itemWithMessage("mux");
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->getTreeItemChildCount(), fieldCount);
    bind(item, QString(), "text");
    ASSERT_TRUE(reader.connectInput(signal("text")));

    for (int round = 0; round < rounds; ++round) {
        const int length = int(random.bounded(299));
        message->setKavrioProperty(QStringLiteral("length"), QString::number(length));
        const QVector<FieldDraw> fields = drawFields(quint64(length) * 8);
        placeFields(message, fields);
        QByteArray sent;
        takeWritten(sent);

        QByteArray expected(length + 2, '\0');
        expected[0] = char(messageId & 0xFF);
        expected[1] = char(messageId >> 8);
        for (const FieldDraw& field : fields) {
            // A value other than the register's, so that the write is news.
            quint64 value = randomValue(field.width);
            if (value == registerValue(field.width))
                value ^= 1u;
            setRegister(field.width, value);
            if (field.fits)
                referencePack(expected, int(field.bitPos + 16), field.width, value);
        }

        const bool wasSent = takeWritten(sent);
        if (length > 256) {
            ASSERT_FALSE(wasSent) << "round " << round << ", length " << length;
            continue;
        }
        ASSERT_TRUE(wasSent) << "round " << round << ", length " << length;
        ASSERT_EQ(sent.toHex(' '), expected.toHex(' '))
            << "round " << round << ", length " << length << ", fields " << fields[0].width << "@" << fields[0].bitPos
            << " " << fields[1].width << "@" << fields[1].bitPos << " " << fields[2].width << "@" << fields[2].bitPos;
    }
}
