// libFuzzer target for the reader of the panel's drag payloads. The first
// byte of an input picks the format, the rest is the payload as another
// program could offer it. Every payload is either refused with a line or
// read whole within the bounds; a read item is written again and must read
// back the same, and holds no more elements, nested no deeper, than the
// bounds allow. Anything else is printed and aborts; the sanitizers catch
// the rest.
#include "DragPayload.h"

#include "QvLog_Interface.h"
#include "QvXmlStore.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

class DroppingSink : public QvLog_Interface
{
public:
    void log(QvLog_Interface::Type, const QString&) override {}
    bool keepsDebug() const override { return false; }
};

[[noreturn]] void fault(const char* what, const QByteArray& bytes)
{
    std::fprintf(stderr, "%s for input %s\n", what, bytes.toHex().constData());
    std::abort();
}

void checkItem(const DragPayload::Item& read, const QByteArray& bytes)
{
    if (read.refusal.isEmpty() == read.element.isNull())
        fault("an item both read and refused, or neither", bytes);
    if (!read.refusal.isEmpty()
        && (!read.busyRefusal.isEmpty() || !read.faceStates.isEmpty() || !read.document.isNull()))
        fault("a refused item keeps parts", bytes);
    if (read.busyRefusal.size() > DragPayload::maximumBusyLength
        || read.faceStates.size() > DragPayload::maximumElements)
        fault("an item read beyond its bounds", bytes);
    // The elements of the DOM, walked without recursion: no more of them,
    // nested no deeper, than the bounds allow.
    int elements = 0;
    std::vector<std::pair<QDomElement, int>> open;
    if (!read.element.isNull())
        open.emplace_back(read.element, 1);
    while (!open.empty()) {
        const auto [element, depth] = open.back();
        open.pop_back();
        if (++elements > DragPayload::maximumElements)
            fault("an item read with more elements than the bound", bytes);
        if (depth > QvXmlStore::maximumDepth)
            fault("an item read nested deeper than the bound", bytes);
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            open.emplace_back(child, depth + 1);
    }
}

// The seeds: one payload of each format as this program writes them.
void writeSeeds(const QString& folder)
{
    const QString item = QStringLiteral(
        "<testContainer id=\"box\" layout=\"vertical\"><label id=\"a\" title=\"A\"/><lineEdit id=\"b\"/>"
        "</testContainer>");
    // Names of a prefix no namespace declares, and an internal entity that
    // brings in elements, as the DOM reads them.
    const QString prefixed = QStringLiteral(
        "<!DOCTYPE g [<!ENTITY e \"<a><a>\">]><group p:x=\"1\">&e;</a></a><label p:y=\"2\"/></group>");
    const QByteArray seeds[] = {
        char(0) + DragPayload::templateBytes(QStringLiteral("<label id=\"label\" title=\"Label\"/>")),
        char(0) + DragPayload::templateBytes(prefixed),
        char(1) + DragPayload::instanceBytes(nullptr, item, QPoint(3, 4), QString()),
        char(1) + DragPayload::instanceBytes(nullptr, item, QPoint(3, 4), QStringLiteral("'box' is busy")),
        char(2) + DragPayload::signalBytes(QStringLiteral("motor.speed"), false, true),
    };
    int index = 0;
    for (const QByteArray& seed : seeds) {
        QFile file(QDir(folder).filePath(QStringLiteral("seed%1").arg(index++)));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed) != seed.size())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int index = 1; index < *argc; ++index) {
        const char* option = "-seed_corpus=";
        if (std::strncmp((*argv)[index], option, std::strlen(option)) == 0) {
            writeSeeds(QString::fromLocal8Bit((*argv)[index] + std::strlen(option)));
            std::exit(0);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DroppingSink sink;
    qvLog = &sink;
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    switch (data[0] % 3) {
    case 0:
        checkItem(DragPayload::readTemplate(bytes), bytes);
        break;
    case 1: {
        const DragPayload::Item read = DragPayload::readInstance(bytes);
        checkItem(read, bytes);
        if (read.refusal.isEmpty()) {
            // What was read, written again, reads back the same.
            const QByteArray again =
                DragPayload::instanceBytes(nullptr, read.document.toString(-1), read.offset, read.busyRefusal);
            const DragPayload::Item reread = DragPayload::readInstance(again);
            if (!reread.refusal.isEmpty() || reread.element.tagName() != read.element.tagName()
                || reread.offset != read.offset || reread.busyRefusal != read.busyRefusal)
                fault("an item read differs once written again", bytes);
        }
        break;
    }
    default: {
        const DragPayload::Signal read = DragPayload::readSignal(bytes);
        if (read.refusal.isEmpty() == read.path.isEmpty() || read.path.size() > DragPayload::maximumPathLength)
            fault("a signal row read beyond its bounds", bytes);
        break;
    }
    }
    return 0;
}
