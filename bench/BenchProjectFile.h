#ifndef BENCHPROJECTFILE_H
#define BENCHPROJECTFILE_H

#include <QString>

// A project file of these signal declarations and this layout.
inline QString projectFileText(const QString& signalsText, const QString& layout)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root version=\"2.38\"><signals>%1</signals>"
                          "<layout>%2</layout><config/></root>")
        .arg(signalsText, layout);
}

// The declaration of the uint16 signal "s<i>" that the benchmarks bind
// their items to.
inline QString benchSignal(int i)
{
    return QStringLiteral("<var name=\"s%1\" type=\"uint16\" title=\"Value %1\"/>").arg(i);
}

// The project file the project benchmarks open: `count` uint16 signals
// "s<i>" and as many labels "l<i>", each bound to its signal.
inline QString projectText(int count)
{
    QString signalsText;
    QString items;
    for (int i = 0; i < count; ++i) {
        signalsText += benchSignal(i);
        items += QStringLiteral("<label id=\"l%1\" data-in=\"s%1\"/>").arg(i);
    }
    return projectFileText(signalsText, items);
}

#endif // BENCHPROJECTFILE_H
