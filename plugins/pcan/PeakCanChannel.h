#ifndef PEAKCANCHANNEL_H
#define PEAKCANCHANNEL_H

#include <QString>
#include <QVector>

// One PCAN channel the adapter library knows: its name in project files, its
// handle in the library, the kind of bus (0 none, 1 ISA, 2 dongle, 3 PCI,
// 4 USB, 5 PC Card) and its number within that kind. The table is fixed;
// its first row, "NONEBUS", is what every lookup falls back to.
class PeakCanChannel
{
public:
    QString name;
    int handle = 0;
    int busKind = 0;
    int index = 0;

    // The 28 rows, "NONEBUS" first.
    static const QVector<PeakCanChannel>& table();
    // The handle of the row of that name (case-sensitive); 0, the first
    // row's, for an unknown name.
    static int handleOfName(const QString& name);
    // The name of the row of that handle; "NONEBUS" for an unknown one.
    static QString nameOfHandle(int handle);
};

#endif // PEAKCANCHANNEL_H
