// libFuzzer target for the named-pipe server item's input: what a program
// writes into the pipe reaches the item's data-out signal. The item is
// loaded from a project file into the workbench; a local socket of this
// program is the peer. The input is cut into chunks (each led by its length
// byte), written one after the other; every byte must reach the signal once,
// in order, whatever the chunks. A crash, a sanitizer report, a hang or
// bytes that differ abort.
#include "FuzzWorkbench.h"
#include "SignalFixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

FuzzWorkbench* workbench = nullptr;
std::unique_ptr<QLocalSocket> peer;
std::unique_ptr<RecordingOwner> reader;

// A hang guard only: a loaded machine may take long.
constexpr int limitMs = 30000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    workbench = FuzzWorkbench::start(argc, argv);
    const QString name = QStringLiteral("kavrio-fuzz-pipe-%1").arg(QCoreApplication::applicationPid());
    const QByteArray project = QStringLiteral(R"(<root version="2.38">
  <signals><var name="fromPipe" type="char"/><var name="toPipe" type="char"/></signals>
  <layout><namedPipeServer id="pipe" data-in="toPipe" data-out="fromPipe" pipe-name="%1"/></layout>
  <config/>
</root>)")
                                   .arg(name)
                                   .toUtf8();
    workbench->open(workbench->path(QStringLiteral("pipe.Kavrio")), project);
    DataItem* signal = workbench->root()->getDataItem(QStringLiteral("fromPipe"));
    reader = std::make_unique<RecordingOwner>(QStringLiteral("reader"));
    if (!signal || !reader->attach(signal))
        std::abort();
    peer = std::make_unique<QLocalSocket>();
    peer->connectToServer(name);
    if (!peer->waitForConnected(limitMs))
        std::abort();
    // The item takes the peer up in its event loop.
    QCoreApplication::processEvents();
    std::atexit([] {
        peer.reset();
        reader.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray sent;
    size_t at = 0;
    while (at < size) {
        const size_t length = 1 + data[at++] % 128;
        const QByteArray chunk(reinterpret_cast<const char*>(data + at), int(std::min(length, size - at)));
        at += size_t(chunk.size());
        if (chunk.isEmpty())
            break;
        peer->write(chunk);
        peer->flush();
        sent += chunk;
        if (length % 3 == 0)
            QCoreApplication::processEvents();
    }
    QDeadlineTimer deadline(limitMs);
    while (reader->stream().size() < sent.size() && !deadline.hasExpired()) {
        peer->waitForBytesWritten(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const QByteArray got = reader->stream();
    if (got != sent) {
        std::fprintf(stderr, "sent %d bytes, the signal got %d:\n%s\n%s\n", int(sent.size()), int(got.size()),
                     sent.toHex().constData(), got.toHex().constData());
        std::abort();
    }
    reader->byteArrays.clear();
    reader->journal.clear();
    return 0;
}
