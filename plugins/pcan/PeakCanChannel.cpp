/*
 * Builds the fixed channel table once and searches it in order for names and handles. Both lookups
 * fall back to the first row, so "NONEBUS" must stay there.
 */
#include "PeakCanChannel.h"

namespace {

QVector<PeakCanChannel> buildTable()
{
    QVector<PeakCanChannel> rows;
    rows.append({QStringLiteral("NONEBUS"), 0x00, 0, 0});
    // Handles count up from the base: number 3 gives "ISABUS3" with handle 0x20 + 3 = 0x23. The
    // PCI and USB rows follow the same pattern from 0x40 and 0x50.
    for (int number = 1; number <= 8; ++number)
        rows.append({QStringLiteral("ISABUS%1").arg(number), 0x20 + number, 1, number});
    rows.append({QStringLiteral("DNGBUS1"), 0x31, 2, 1});
    for (int number = 1; number <= 8; ++number)
        rows.append({QStringLiteral("PCIBUS%1").arg(number), 0x40 + number, 3, number});
    for (int number = 1; number <= 8; ++number)
        rows.append({QStringLiteral("USBBUS%1").arg(number), 0x50 + number, 4, number});
    rows.append({QStringLiteral("PCCBUS1"), 0x61, 5, 1});
    rows.append({QStringLiteral("PCCBUS2"), 0x62, 5, 2});
    return rows;
}

} // namespace

const QVector<PeakCanChannel>& PeakCanChannel::table()
{
    // Built on the first call, which the language makes safe between threads; the reference stays
    // valid afterwards.
    static const QVector<PeakCanChannel> rows = buildTable();
    return rows;
}

int PeakCanChannel::handleOfName(const QString& name)
{
    for (const PeakCanChannel& row : table()) {
        if (row.name == name)
            return row.handle;
    }
    // An unknown name and "NONEBUS" both give 0, so a caller that must tell them apart has to
    // compare the name.
    return table().first().handle;
}

QString PeakCanChannel::nameOfHandle(int handle)
{
    for (const PeakCanChannel& row : table()) {
        if (row.handle == handle)
            return row.name;
    }
    return table().first().name;
}
