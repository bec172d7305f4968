// libFuzzer entry for the oscilloscope's reply parsers: every input is one
// reply, handed over in a buffer of exactly its size. Each parser must take
// it exactly when it holds every byte read (checked here from the length
// rules alone), at most one parser may take it, and what is taken must stay
// within its bounds; a read past the end stops the run under ASan.
#include "PGuiItem_Oscilloscope_Codec.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using Codec = PGuiItem_Oscilloscope_Codec;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::unique_ptr<char[]> exact(new char[size ? size : 1]);
    if (size)
        std::memcpy(exact.get(), data, size);
    const QByteArray reply = QByteArray::fromRawData(exact.get(), int(size));

    quint16 id = 0;
    check(Codec::readId(reply, &id) == (size >= 2));
    const int n = size > 6 ? data[6] : 0;
    const bool stateWhole = size >= 26 && id == Codec::stateId;
    const bool infoWhole = size >= 18 && id == Codec::signalInfoId;
    const bool assignmentWhole = size >= 6 && id == Codec::assignmentId;
    const bool samplesWhole = size >= 14 && id == Codec::samplesId && n <= 48 && size >= size_t(14 + 4 * n);

    Codec::State state;
    Codec::SignalInfo info;
    Codec::Assignment assignment;
    Codec::Samples samples;
    check(Codec::parseState(reply, &state) == stateWhole);
    check(Codec::parseSignalInfo(reply, &info) == infoWhole);
    check(Codec::parseAssignment(reply, &assignment) == assignmentWhole);
    check(Codec::parseSamples(reply, &samples) == samplesWhole);
    if (infoWhole)
        check(info.name.toUtf8().size() <= 3 * Codec::maxNameLength);
    if (samplesWhole) {
        check(samples.n == n);
        // The last sample's bits, as sent.
        if (n > 0)
            check(std::memcmp(&samples.values[n - 1], data + 14 + 4 * (n - 1), 4) == 0);
    }
    return 0;
}
