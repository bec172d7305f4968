// Opening and saving a 2 MB XML file through the XML store, each measured
// against QDomDocument::setContent on the same bytes, interleaved in the same
// iterations so that the ratio holds on a busy machine.
//
// Checking documents of many entity declarations, flat and chained, at two
// sizes each, next to setContent on a plain document of the same size.
//
// Reading documents whose entities froze the parser's own checks (one long
// unused entity at two sizes, 255 of them, a project whose entity nests
// another) next to setContent on a plain document of the same size.
//
// Reading a project file as the project loader does, within the bounds of
// every document from outside (a checking reading, then setContent), next
// to setContent alone, at 500 and 5,000 signals and labels.
//
// Two inputs of about 2 MB, built from files of the test corpus by repeating
// the content of their document element:
//   attributes  the iso-codes language list: short elements, five attributes
//               each, as in the workbench's project files
//   text        the xkb-data keyboard registry: nested elements with text
//
//   bench_XmlStore                          Google Benchmark run
//   bench_XmlStore --once dom|raw|setContent attributes|text
//                                           one open and save (or one parse),
//                                           for /usr/bin/time -v
#include "BenchHeap.h"
#include "BenchProjectFile.h"
#include "EntityDeclarations.h"
#include "QvLog.h"
#include "QvXmlStore.h"

#include <QBuffer>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Input
{
    const char* name;
    const char* source;   // file of the corpus
    const char* rootName; // its document element
    QString path;         // the 2 MB file built from it
};

Input inputs[] = {
    {"attributes", KAVRIO_XML_CORPUS "/iso-codes_iso_639-3.xml", "iso_639_3_entries", {}},
    {"text", KAVRIO_XML_CORPUS "/xkb-data_base.xml", "xkbConfigRegistry", {}},
};

constexpr int targetSize = 2 * 1000 * 1000;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the source file with the content of its document element repeated
// until the file holds about targetSize bytes.
bool makeInput(Input& input, const QString& path)
{
    const QByteArray text = readFile(QString::fromUtf8(input.source));
    const QByteArray root = QByteArray(input.rootName);
    const int startTag = text.indexOf("<" + root);
    const int contentBegin = startTag < 0 ? -1 : text.indexOf('>', startTag) + 1;
    const int contentEnd = text.lastIndexOf("</" + root + ">");
    if (contentBegin <= 0 || contentEnd < contentBegin)
        return false;
    const QByteArray content = text.mid(contentBegin, contentEnd - contentBegin);
    QByteArray output = text.left(contentEnd);
    while (output.size() + content.size() / 2 < targetSize)
        output += content;
    output += text.mid(contentEnd);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(output) != output.size())
        return false;
    input.path = path;
    return true;
}

bool parseWithDom(const QByteArray& bytes)
{
    QDomDocument document;
    return document.setContent(bytes);
}

bool openAndSave(bool dom, const QString& inputPath, const QString& outputPath)
{
    QvXmlStore store(QString{});
    if (dom)
        return store.open(inputPath, true, true, true) && store.save(outputPath, true, 4, false);
    return store.open(inputPath, false, false, false) && store.save(outputPath, false, 0, false);
}

void runAgainstSetContent(benchmark::State& state, bool dom)
{
    const Input& input = inputs[state.range(0)];
    state.SetLabel(input.name);
    const QByteArray bytes = readFile(input.path);
    QTemporaryDir dir;
    const QString outputPath = dir.filePath("out.xml");
    qint64 storeNs = 0;
    qint64 referenceNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const bool ok = openAndSave(dom, input.path, outputPath);
        const qint64 storeTime = timer.nsecsElapsed();
        benchSettleHeap();
        timer.restart();
        const bool parsed = parseWithDom(bytes);
        referenceNs += timer.nsecsElapsed();
        benchSettleHeap();
        storeNs += storeTime;
        if (!ok || !parsed) {
            state.SkipWithError("reading or writing failed");
            break;
        }
        state.SetIterationTime(double(storeTime) / 1e9);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["setContent_ms"] = double(referenceNs) / 1e6 / double(qMax<int64_t>(1, state.iterations()));
    state.counters["ratio"] = referenceNs > 0 ? double(storeNs) / double(referenceNs) : 0.0;
}

// DOM open and formatted save, as the project files are read and written.
void BM_DomOpenFormattedSave(benchmark::State& state)
{
    runAgainstSetContent(state, true);
}

// Raw open (which parses with the DOM first) and unformatted save.
void BM_RawOpenUnformattedSave(benchmark::State& state)
{
    runAgainstSetContent(state, false);
}

BENCHMARK(BM_DomOpenFormattedSave)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawOpenUnformattedSave)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Times the reader of documents from outside on `bytes` (the iteration
// time) against setContent on `reference`, each read from a buffer, and
// reports setContent's time under `referenceCounter` and the ratio.
void timeAgainstSetContent(benchmark::State& state, const QByteArray& bytes, const QByteArray& reference,
                           const char* referenceCounter)
{
    qint64 readNs = 0;
    qint64 referenceNs = 0;
    for (auto _ : state) {
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        QElapsedTimer timer;
        timer.start();
        bool read = false;
        {
            QDomDocument document;
            QvXmlDomParser parser = QvXmlDomParser::forDocuments();
            read = parser.readDocument(&device, &document);
        }
        const qint64 readTime = timer.nsecsElapsed();
        benchSettleHeap();
        QBuffer plain;
        plain.setData(reference);
        plain.open(QIODevice::ReadOnly);
        timer.restart();
        {
            QDomDocument document;
            read = document.setContent(&plain, false) && read;
        }
        referenceNs += timer.nsecsElapsed();
        benchSettleHeap();
        readNs += readTime;
        if (!read) {
            state.SkipWithError("the document was not read");
            break;
        }
        state.SetIterationTime(double(readTime) / 1e9);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters[referenceCounter] = double(referenceNs) / 1e6 / double(qMax<int64_t>(1, state.iterations()));
    state.counters["ratio"] = referenceNs > 0 ? double(readNs) / double(referenceNs) : 0.0;
}

// The loader's reading of a project file from its device, within the bounds,
// against setContent on the same bytes; the ratio is the bounds' cost on
// the project-open path.
void BM_ReadProjectWithinBounds(benchmark::State& state)
{
    const QByteArray bytes = projectText(int(state.range(0))).toUtf8();
    state.SetLabel(std::to_string(bytes.size()) + " bytes");
    timeAgainstSetContent(state, bytes, bytes, "setContent_ms");
}
BENCHMARK(BM_ReadProjectWithinBounds)->Arg(500)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Entity declarations, many flat ones or a chain, the last used once: a
// document as a hostile file or payload brings them.
QByteArray entityDocument(int count, bool chained)
{
    return "<!DOCTYPE r [" + entityDeclarations(count, chained) + "]><r>" + lastEntityOf(count) + "</r>";
}

// The bounded check of a document of many entity declarations, as a
// project open and a drag hover make it, which refuses it at the bound on
// declarations; the reference is setContent on a plain document of the
// same size, in the same iterations.
void BM_CheckEntityDeclarations(benchmark::State& state)
{
    const bool chained = state.range(0) != 0;
    const QByteArray bytes = entityDocument(int(state.range(1)), chained);
    const QByteArray plain = "<r>" + QByteArray(bytes.size() - 7, 'x') + "</r>";
    state.SetLabel(std::string(chained ? "chain, " : "flat, ") + std::to_string(bytes.size()) + " bytes");
    qint64 checkNs = 0;
    qint64 referenceNs = 0;
    for (auto _ : state) {
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        QElapsedTimer timer;
        timer.start();
        QvXmlDomParser parser = QvXmlDomParser::forDocuments();
        const bool refused = !parser.check(&device) && parser.broken == QvXmlDomParser::Bound::declarations;
        const qint64 checkTime = timer.nsecsElapsed();
        QBuffer reference;
        reference.setData(plain);
        reference.open(QIODevice::ReadOnly);
        timer.restart();
        {
            QDomDocument document;
            document.setContent(&reference, false);
        }
        referenceNs += timer.nsecsElapsed();
        benchSettleHeap();
        checkNs += checkTime;
        if (!refused) {
            state.SkipWithError("the declarations were not refused at their bound");
            break;
        }
        state.SetIterationTime(double(checkTime) / 1e9);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["setContent_same_size_ms"] =
        double(referenceNs) / 1e6 / double(qMax<int64_t>(1, state.iterations()));
    state.counters["ratio"] = referenceNs > 0 ? double(checkNs) / double(referenceNs) : 0.0;
}
BENCHMARK(BM_CheckEntityDeclarations)
    ->Args({0, 16000})
    ->Args({0, 436906})
    ->Args({1, 16000})
    ->Args({1, 100000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// Documents whose entities froze the parser's own checks, read as a
// project open or a drop reads them (the reader of documents from outside,
// building the DOM): one long unused entity at two sizes, 254 of them (256
// declarations with the two others), a project whose entity nests another,
// and the most entities can cost within the bounds. The reference is
// setContent on a document of the same size without a type declaration
// (for the project: the same project, its entity written out), in the same
// iterations.
QByteArray entityShape(int shape)
{
    const auto document = [](const QByteArray& declarations, const QByteArray& body) {
        return "<!DOCTYPE r [" + declarations + "]><r>" + body + "</r>";
    };
    switch (shape) {
    case 0:
        return document(longUnusedDeclarations(1, 1000 * 1000), "&z;");
    case 1:
        return document(longUnusedDeclarations(1, 3000 * 1000), "&z;");
    case 2:
        return document(longUnusedDeclarations(254, 15900 * 1000), "&z;");
    case 4: {
        // The most the parser's walk over all entities at each declaration
        // can meet within the bounds: 256 entities of 4,000 characters,
        // each used once.
        QByteArray declarations;
        QByteArray uses;
        for (int i = 0; i < 256; ++i) {
            declarations += "<!ENTITY e" + QByteArray::number(i) + " \"" + QByteArray(4000, 'x') + "\">";
            uses += "&e" + QByteArray::number(i) + ";";
        }
        return document(declarations, uses);
    }
    default: {
        // An entity of 2,112 characters, one of 1,056 twice.
        QByteArray project = projectText(500).toUtf8();
        const QByteArray declaration = "<!DOCTYPE root [<!ENTITY c \"\"><!ENTITY d \"" + QByteArray(1056, 'x')
                                       + "&c;\"><!ENTITY note \"&d;&d;\">]>";
        project.insert(project.indexOf("<root"), declaration);
        project.replace("<config/>", "<config>&note;</config>");
        return project;
    }
    }
}

void BM_ReadEntityShapes(benchmark::State& state)
{
    static const char* const names[] = {"one long unused entity, 1 MB", "one long unused entity, 3 MB",
                                        "254 long unused entities, 15.9 MB", "project with a nested entity",
                                        "256 entities of 4000 characters, used"};
    const QByteArray bytes = entityShape(int(state.range(0)));
    QByteArray plain = "<r>" + QByteArray(bytes.size() - 7, 'x') + "</r>";
    if (state.range(0) == 3) {
        plain = projectText(500).toUtf8();
        plain.replace("<config/>", "<config>" + QByteArray(2112, 'x') + "</config>");
    }
    state.SetLabel(std::string(names[state.range(0)]) + ", " + std::to_string(bytes.size()) + " bytes");
    timeAgainstSetContent(state, bytes, plain, "setContent_same_size_ms");
}
BENCHMARK(BM_ReadEntityShapes)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    QvLog quiet(nullptr); // the store logs every step; nothing is shown
    qvLog = &quiet;
    QTemporaryDir inputDir;
    for (Input& input : inputs) {
        if (!makeInput(input, inputDir.filePath(QString::fromUtf8(input.name) + ".xml"))) {
            std::fprintf(stderr, "cannot build the input from %s\n", input.source);
            return 1;
        }
        std::printf("input %s: %d bytes\n", input.name, int(QFileInfo(input.path).size()));
    }
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0) {
        const Input* input = std::strcmp(argv[3], "text") == 0 ? &inputs[1] : &inputs[0];
        const QString output = inputDir.filePath("out.xml");
        if (std::strcmp(argv[2], "dom") == 0)
            return openAndSave(true, input->path, output) ? 0 : 1;
        if (std::strcmp(argv[2], "raw") == 0)
            return openAndSave(false, input->path, output) ? 0 : 1;
        return parseWithDom(readFile(input->path)) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
