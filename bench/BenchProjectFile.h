#ifndef BENCHPROJECTFILE_H
#define BENCHPROJECTFILE_H

#include <QString>

// The project file the project benchmarks open: `count` uint16 signals
// "s<i>" and as many labels "l<i>", each bound to its signal.
inline QString projectText(int count)
{
    QString signalsText;
    QString items;
    for (int i = 0; i < count; ++i) {
        signalsText += QStringLiteral("<var name=\"s%1\" type=\"uint16\" title=\"Value %1\"/>").arg(i);
        items += QStringLiteral("<label id=\"l%1\" data-in=\"s%1\"/>").arg(i);
    }
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root version=\"2.38\"><signals>%1</signals>"
                          "<layout>%2</layout><config/></root>")
        .arg(signalsText, items);
}

#endif // BENCHPROJECTFILE_H
