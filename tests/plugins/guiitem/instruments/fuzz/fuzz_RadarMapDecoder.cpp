// libFuzzer entry for the radar map's packet decoder: every input is one
// packet in a buffer of exactly its size, decoded against limits taken from
// its first bytes' hash (finite, equal, infinite and NaN limits alike). The
// decoder must warn exactly when the version byte is not 1, keep no more
// records than the buffer holds whole, and keep only finite records within
// the limits; a read past the end stops the run under ASan.
#include "PGuiItem_RadarMap_Decoder.h"
#include "PGuiItem_RadarMap_Types.h"

#include <QByteArray>
#include <QVector>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

using Decoder = PGuiItem_RadarMap_Decoder;
namespace Types = PGuiItem_RadarMap_Types;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const float limitChoices[] = {0.0f, 120.0f, 100.0f, -360.0f, 1e-30f, 3.4e38f,
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    // A copy of exactly the input's size, so that ASan sees any overread.
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const QByteArray packet = QByteArray::fromRawData(copy.get(), int(size));

    unsigned pick = size > 4 ? data[4] | (data[5 < size ? 5 : 4] << 8) : 0;
    Decoder::Limits limits;
    limits.angleMin = limitChoices[pick % 9];
    limits.angleMax = limitChoices[(pick / 9) % 9];
    limits.rangeMin = limitChoices[(pick / 81) % 9];
    limits.rangeMax = limitChoices[(pick / 729) % 9];

    QVector<Decoder::Record> records;
    const QString warning = Decoder::decode(packet, limits, &records);
    const int version = size ? data[0] : 0;
    check(warning.isEmpty() == (version == 1));
    if (!warning.isEmpty())
        check(warning == Decoder::versionWarning(version) && records.isEmpty());
    const int whole = size < size_t(Types::headerSize) ? 0 : int(size - Types::headerSize) / Types::rawData0Size;
    check(records.size() <= whole);
    if (size >= 4)
        check(records.size() <= (data[2] | (data[3] << 8)));
    for (const Decoder::Record& record : records) {
        check(std::isfinite(record.angle) && std::isfinite(record.distance));
        check(!(record.angle < limits.angleMin) && !(record.angle > limits.angleMax));
        check(!(record.distance < limits.rangeMin) && !(record.distance > limits.rangeMax));
        check(record.red < 32 && record.green < 32 && record.blue < 32 && record.alpha < 32 && record.form < 16);
    }
    return 0;
}
