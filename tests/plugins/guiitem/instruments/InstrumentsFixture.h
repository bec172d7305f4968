#ifndef INSTRUMENTSFIXTURE_H
#define INSTRUMENTSFIXTURE_H

#include "ControlsFixture.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwnerDummy.h"
#include "WaitLimits.h"

#include <functional>

class PGuiItem_Basic;
class PGuiItem_Channel_Widget;
class PGuiItem_Graph_Widget;

// The items of the plug-in PGuiItem_Basic on a panel of real signals, as in
// ControlsFixture, but with the plug-in's classes linked into the test
// program: the templates come from a root object made here, so the tests
// reach the items' and the canvas's own members directly.
class InstrumentsFixture : public ControlsFixture
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // Lets the event loop run until the condition holds, as the base does,
    // but with the limit of a loaded machine (WaitLimits.h); it returns as
    // soon as the condition holds.
    static bool waitFor(const std::function<bool()>& condition);

    PGuiItem_Graph_Widget* newGraph();
    // A channel bound to the input signal (none: unbound), with the title
    // when one is given, placed under the graph, which then owns it; with no
    // graph it is left alone.
    PGuiItem_Channel_Widget* newChannel(PGuiItem_Graph_Widget* graph, const QString& input = QString(),
                                        const QString& title = QString());

    // Writes a value stamped `milliseconds` after midnight, as a protocol
    // does with the time a frame came in.
    template <class Value>
    void writeStamped(const QString& path, Value value, qint32 milliseconds)
    {
        Signal_PortOwnerDummy writer(QStringLiteral("writer"));
        ASSERT_TRUE(writer.connectOutput(signal(path))) << path.toStdString();
        Signal_Data data(milliseconds);
        writer.outPort()->toSignalData(value, data);
        writer.outPort()->setValue(data);
        writer.disconnectOutput(nullptr);
    }

    // Writes 1, 2, ... `count` into the signal between two turns of the event
    // loop, then lets the loop run: how often the shown item painted (none
    // may come before the loop turns).
    int paintsAfterWrites(QWidget* item, const QString& path, quint64 count);

    static PGuiItem_Basic* root;
};

#endif // INSTRUMENTSFIXTURE_H
