// libFuzzer target for the mux-demux item of the real GUI item plug-in,
// through real signals of a signal pool. The input chooses a direction, a
// payload length of 0 to 300 bytes, up to four fields of widths 1 to 64 at
// bit positions inside and past the payload, and then the received array
// (demux) or the fields' values (mux). Any difference from the
// bit-at-a-time reference packer aborts, as does a message sent with a
// length beyond 256 bytes.
#include "DataItem.h"
#include "DataItemPool.h"
#include "FuzzHarness.h"
#include "GuiItemTemplates.h"
#include "PluginInterface_GuiItem.h"
#include "Plugin_GuiItem_Widget.h"
#include "ReferenceBitPacker.h"
#include "Signal_Data.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwnerDummy.h"
#include "Version.h"

#include <QApplication>
#include <QDomDocument>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// makeItem() creates this many fields and placeFields() addresses them by index, so both must use
// the same count.
constexpr int fieldSlots = 4;
// The longest array in bytes, with the two id bytes included.
constexpr int maximumArray = 300;
// Travels low byte first, as 0x34 then 0x12, and must equal the id written in makeItem().
constexpr quint16 messageId = 0x1234;
const Version fileVersion(2, 38, 0);

// Registers "w1".."w64", one per width, and the items' byte signals.
QString signalsText()
{
    QString text = QStringLiteral("<signals><var name=\"out\" type=\"char\"/><var name=\"in\" type=\"char\"/>"
                                  "<var name=\"fz\" type=\"device\">");
    // Both places in the text take the same number: width 12 gives a register "w12" with a data
    // size of 12.
    for (int width = 1; width <= 64; ++width)
        text += QStringLiteral("<var name=\"w%1\" type=\"register\" data-size=\"%1\"/>").arg(width);
    return text + QStringLiteral("</var></signals>");
}

QString widthSignal(int width)
{
    return QStringLiteral("fz.w%1").arg(width);
}

// Everything that outlives a single input. The destructor body runs before the members are
// destroyed, so all ports are disconnected while the pool still exists. Null writers and items are
// skipped, which allows for a World that was only partly set up.
struct World
{
    ~World()
    {
        for (auto& writer : writers)
            if (writer)
                writer->disconnectOutput(nullptr);
        reader.disconnectInput(nullptr);
        for (Plugin_GuiItem_Widget* item : {muxItem, demuxItem}) {
            if (item) {
                item->connectInput(nullptr);
                item->connectOutput(nullptr);
                item->getPlugin()->deleteWidget(item);
            }
        }
        for (AbstractTreeItem* item : qAsConst(templates)) {
            auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(item);
            widget->getPlugin()->deleteWidget(widget);
        }
    }

    DataItem* signal(const QString& path)
    {
        QString rest = path;
        return pool.findChildByPath(rest);
    }

    // An item of the pool with one message of `fieldSlots` unnamed fields.
    Plugin_GuiItem_Widget* makeItem(const char* direction, AbstractTreeItem*& message)
    {
        Plugin_GuiItem_Widget* prototype = nullptr;
        for (AbstractTreeItem* item : qAsConst(templates))
            if (item->getObjectType() == QLatin1String("muxDemux"))
                prototype = dynamic_cast<Plugin_GuiItem_Widget*>(item);
        if (!prototype)
            return nullptr;
        Plugin_GuiItem_Widget* item = prototype->clone();
        item->setDataItemPool(&pool);
        QString text = QStringLiteral("<message id=\"0x1234\" dir=\"%1\">").arg(QLatin1String(direction));
        for (int i = 0; i < fieldSlots; ++i)
            text += QStringLiteral("<field/>");
        QDomDocument document;
        document.setContent(text + QStringLiteral("</message>"));
        // The message goes out through the reference parameter. It stays null if there is no
        // template, and the caller checks both results.
        message = item->importChildFromXmlX(document.documentElement(), fileVersion, -1);
        return item;
    }

    // The width selects the writer: width 1 is at index 0, width 64 at index 63.
    void write(int width, quint64 value)
    {
        Signal_PortOut* port = writers[size_t(width - 1)]->outPort();
        Signal_Data data;
        port->toSignalData(value, data);
        port->setValue(data);
    }

    quint64 value(int width) { return signal(widthSignal(width))->getValue().toULongLong(); }

    QList<AbstractTreeItem*> templates;
    DataItemPool pool;
    Plugin_GuiItem_Widget* muxItem = nullptr;
    Plugin_GuiItem_Widget* demuxItem = nullptr;
    AbstractTreeItem* muxMessage = nullptr;
    AbstractTreeItem* demuxMessage = nullptr;
    std::array<std::unique_ptr<Signal_PortOwnerDummy>, 64> writers;
    // Stays connected to "out" for the whole run and receives what the mux item sends.
    Signal_PortOwnerDummy reader{QStringLiteral("reader")};
};

World* world = nullptr;
// Lives to the end: Qt's own statics are gone by the time exit handlers run.
QApplication* application = nullptr;

struct Field
{
    int width;
    // Counted in bits from the start of the payload, after the two id bytes.
    quint64 bitPos;
};

// Names and places the message's fields as the input says; slots left over
// stay unnamed (unbound).
QList<Field> placeFields(AbstractTreeItem* message, FuzzInput& input, int length)
{
    QList<Field> fields;
    // Gives 1 to 4 fields: an input byte of 5 leaves a remainder of 1, so two slots are used.
    const int count = 1 + input.next() % fieldSlots;
    for (int slot = 0; slot < fieldSlots; ++slot) {
        AbstractTreeItem* field = message->getTreeItemChildAt(slot);
        // Width and position are drawn even for a slot that then stays unnamed, so the count
        // doesn't shift the meaning of the input that follows.
        const int width = 1 + input.next() % 64;
        // Positions run up to 79 bits past the given length. The added 80 also keeps the divisor
        // above zero when the length is 0.
        const quint64 bitPos = input.next16() % quint64(8 * length + 80);
        bool taken = false;
        // There is one register per width, so two fields of equal width would share a register and
        // have no single expected value. The later one is dropped.
        for (const Field& other : qAsConst(fields))
            taken = taken || other.width == width;
        if (slot >= count || taken) {
            // The message is reused from input to input, so a name left by an earlier one has to
            // be cleared.
            field->setKavrioProperty(QStringLiteral("name"), QString());
            continue;
        }
        field->setKavrioProperty(QStringLiteral("bit-pos"), QString::number(bitPos));
        field->setKavrioProperty(QStringLiteral("name"), widthSignal(width));
        fields.append(Field{width, bitPos});
    }
    return fields;
}

void fuzzDemux(FuzzInput& input, bool forceId)
{
    // Here the length covers the whole array with its id, from 0 to 300 bytes.
    const int length = input.next16() % (maximumArray + 1);
    const QList<Field> fields = placeFields(world->demuxMessage, input, length);
    QByteArray bytes(length, '\0');
    for (char& byte : bytes)
        byte = char(input.next());
    // Arbitrary bytes would rarely match the id, so this option makes sure the unpacking is
    // reached. Arrays under two bytes have no room for an id and stay as they are.
    if (forceId && bytes.size() >= 2) {
        bytes[0] = char(messageId & 0xFF);
        bytes[1] = char(messageId >> 8);
    }
    const QByteArray payload = bytes.size() >= 2 ? bytes.mid(2) : QByteArray();
    const bool served = bytes.size() >= 2 && (quint8(bytes[0]) | quint16(quint8(bytes[1])) << 8) == messageId;

    QList<quint64> before;
    for (const Field& field : fields) {
        // Flipping bit 0 gives each register a value that differs from its last one and still fits
        // any width, such as 7 after 6. This value must survive if the message is not served or
        // the field does not fit.
        before.append(world->value(field.width) ^ 1u);
        world->write(field.width, before.last());
    }
    Signal_PortOwnerDummy sender(QStringLiteral("sender"));
    if (!sender.connectOutput(world->signal(QStringLiteral("in"))))
        std::abort();
    sender.outPort()->setValue(bytes);
    sender.disconnectOutput(nullptr);

    // No event loop runs in between, so the demux item has to update the registers within
    // setValue().
    for (int i = 0; i < fields.size(); ++i) {
        const Field& field = fields[i];
        // An array of 10 bytes has a payload of 64 bits: a field of width 12 fits at position 52,
        // where it ends exactly at 64, but not at 53.
        const bool fits = field.bitPos + quint64(field.width) <= quint64(payload.size()) * 8;
        const quint64 expected =
            served && fits ? referenceUnpack(payload, int(field.bitPos), field.width) : before[i];
        if (world->value(field.width) != expected)
            std::abort();
    }
}

void fuzzMux(FuzzInput& input)
{
    // Unlike in fuzzDemux(), the length leaves out the id: 0 to 298 bytes, so at most 300 with it.
    const int length = input.next16() % (maximumArray - 1);
    world->muxMessage->setKavrioProperty(QStringLiteral("length"), QString::number(length));
    const QList<Field> fields = placeFields(world->muxMessage, input, length);
    Signal_PortIn* reader = world->reader.inPort();
    // Takes up anything still pending from earlier inputs, since a register write in fuzzDemux()
    // can also reach fields of the mux message. Otherwise it could pass for a message of this
    // input.
    reader->getValue();

    // Starts as zeros, so payload bits that no field covers must be sent as zero, whatever earlier
    // inputs had there.
    QByteArray expected(length + 2, '\0');
    expected[0] = char(messageId & 0xFF);
    expected[1] = char(messageId >> 8);
    for (const Field& field : fields) {
        quint64 value = 0;
        // Eight bytes are drawn for any width, lowest first, and the mask then cuts the value
        // down: 0xAB becomes 0x0B for width 4.
        for (int k = 0; k < 8; ++k)
            value |= quint64(input.next()) << (8 * k);
        value &= widthMask(field.width);
        // A value other than the register's, so that the write is news.
        if (value == world->value(field.width))
            value ^= 1u;
        world->write(field.width, value);
        // The 16 skips the id, so payload position 0 is bit 16 of the array. A field that runs
        // past the payload is left out of the expected bytes, but the message itself is still
        // expected.
        if (field.bitPos + quint64(field.width) <= quint64(length) * 8)
            referencePack(expected, int(field.bitPos + 16), field.width, value);
    }
    const bool sent = reader->getValue();
    // A length of 256 is still sent, as 258 bytes with the id; from 257 on the item must stay
    // silent.
    if (length > 256 || fields.isEmpty()) {
        if (sent)
            std::abort();
        return;
    }
    if (!sent || reader->value.bytes() != expected)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Qt reads the platform when the QApplication is constructed, so this comes first. No display
    // is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    application = new QApplication(*argc, *argv);
    // Created after the QApplication, because the templates and items it holds are widgets, and Qt
    // allows those only once the application exists.
    world = new World;
    GuiItemTemplates::getGuiItemTemplates(world->templates);

    QDomDocument document;
    if (!document.setContent(signalsText()))
        std::abort();
    const QDomElement section = document.documentElement();
    world->pool.importProperties(section, fileVersion);
    for (QDomNode node = section.firstChild(); !node.isNull(); node = node.nextSibling())
        if (!world->pool.importChildFromXmlX(node, fileVersion, -1))
            std::abort();
    for (int width = 1; width <= 64; ++width) {
        world->writers[size_t(width - 1)] = std::make_unique<Signal_PortOwnerDummy>(QStringLiteral("writer"));
        if (!world->writers[size_t(width - 1)]->connectOutput(world->signal(widthSignal(width))))
            std::abort();
    }
    world->muxItem = world->makeItem("mux", world->muxMessage);
    world->demuxItem = world->makeItem("demux", world->demuxMessage);
    // The null checks come first and the chain stops at the first failure, so no connection is
    // tried on a missing item.
    if (!world->muxItem || !world->demuxItem || !world->muxMessage || !world->demuxMessage
        || !world->muxItem->connectOutput(world->signal(QStringLiteral("out")))
        || !world->demuxItem->connectInput(world->signal(QStringLiteral("in")))
        || !world->reader.connectInput(world->signal(QStringLiteral("out"))))
        std::abort();
    deleteAtExit(world);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size};
    // Bit 0 chooses mux over demux and bit 1 forces the id for demux: 0 is demux with the id as
    // drawn, 2 is demux with the right id, and 1 and 3 are both mux.
    const uint8_t mode = input.next();
    if (mode & 1)
        fuzzMux(input);
    else
        fuzzDemux(input, (mode & 2) != 0);
    return 0;
}
