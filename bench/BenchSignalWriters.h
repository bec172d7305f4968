#ifndef BENCHSIGNALWRITERS_H
#define BENCHSIGNALWRITERS_H

#include "DataItem.h"
#include "DataItemPool.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwnerDummy.h"

#include <QString>

#include <memory>
#include <vector>

// The signal section's groups "g<group>", each of uint16 signals
// "s<signal>" with live update on, as a project file gives them.
inline QString benchSignalGroups(int groupCount, int signalsPerGroup)
{
    QString signalsText;
    for (int group = 0; group < groupCount; ++group) {
        signalsText += QStringLiteral("<var name=\"g%1\" type=\"group\">").arg(group);
        for (int signal = 0; signal < signalsPerGroup; ++signal)
            signalsText += QStringLiteral("<var name=\"s%1\" type=\"uint16\" model-update-value-enabled=\"true\"/>")
                               .arg(signal);
        signalsText += QStringLiteral("</var>");
    }
    return signalsText;
}

// One writer per signal of benchSignalGroups, group by group, bound to its
// output as a data message's field is; `targets` holds the signals in the
// same order.
struct BenchSignalWriters
{
    BenchSignalWriters(DataItemPool* pool, int groupCount, int signalsPerGroup)
        : expected(size_t(groupCount) * size_t(signalsPerGroup))
    {
        for (int group = 0; group < groupCount; ++group) {
            for (int signal = 0; signal < signalsPerGroup; ++signal) {
                QString path = QStringLiteral("g%1.s%2").arg(group).arg(signal);
                DataItem* target = pool->findChildByPath(path);
                auto writer = std::make_unique<Signal_PortOwnerDummy>(QStringLiteral("writer"));
                if (!target || !writer->connectOutput(target))
                    return;
                writers.push_back(std::move(writer));
                targets.push_back(target);
            }
        }
    }

    ~BenchSignalWriters()
    {
        for (const auto& writer : writers)
            writer->disconnectOutput(nullptr);
    }

    BenchSignalWriters(const BenchSignalWriters&) = delete;
    BenchSignalWriters& operator=(const BenchSignalWriters&) = delete;

    // Every signal took its writer.
    bool complete() const { return writers.size() == expected; }

    // Hands the signal the value through its port, as the data road does.
    void write(size_t index, quint64 value)
    {
        Signal_Data data;
        Signal_PortOut* port = writers[index]->outPort();
        port->toSignalData(value, data);
        port->setValue(data);
    }

    void writeAll(quint64 value)
    {
        for (size_t index = 0; index < writers.size(); ++index)
            write(index, value);
    }

    size_t expected;
    std::vector<std::unique_ptr<Signal_PortOwnerDummy>> writers;
    std::vector<DataItem*> targets;
};

#endif // BENCHSIGNALWRITERS_H
