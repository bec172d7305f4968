#ifndef BENCHITEMFEED_H
#define BENCHITEMFEED_H

#include "BenchLinkedTemplates.h"
#include "BenchSignalPool.h"
#include "DataItem.h"
#include "DataItemPool.h"
#include "Plugin_GuiItem_Widget.h"

#include <QString>

// A signal pool with one char signal and one item of a kind reading it, the
// item cloned from the linked plug-in's templates as the workbench makes it;
// `writer` writes into the signal as a port hands on what it read.
template <class Item>
class BenchItemFeed
{
public:
    BenchItemFeed() = default;
    ~BenchItemFeed()
    {
        writer.disconnectOutput(nullptr);
        if (item) {
            item->connectInput(nullptr);
            item->getPlugin()->deleteWidget(item);
        }
    }
    BenchItemFeed(const BenchItemFeed&) = delete;
    BenchItemFeed& operator=(const BenchItemFeed&) = delete;

    // The char signal `signalName`, an item of `kind` on it and the writer;
    // false when any of them is missing or does not connect.
    bool build(const QString& kind, const QString& signalName)
    {
        const QString signalsXml =
            QStringLiteral("<signals><var name=\"%1\" type=\"char\"/></signals>").arg(signalName);
        if (!benchImportSignals(pool, signalsXml))
            return false;
        DataItem* signal = benchSignal(pool, signalName);
        Plugin_GuiItem_Widget* prototype = BenchLinkedTemplates::find(kind);
        if (!signal || !prototype)
            return false;
        item = dynamic_cast<Item*>(prototype->clone());
        if (!item)
            return false;
        item->setDataItemPool(&pool);
        return item->connectInput(signal) && writer.connectOutput(signal);
    }

    DataItemPool pool;
    BenchByteWriter writer;
    Item* item = nullptr;
};

#endif // BENCHITEMFEED_H
