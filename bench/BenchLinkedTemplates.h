#ifndef BENCHLINKEDTEMPLATES_H
#define BENCHLINKEDTEMPLATES_H

#include "BenchWidgetMain.h"
#include "PGuiItem_Basic.h"
#include "Plugin_GuiItem_Widget.h"

#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

// The templates of the GUI item plug-in whose classes are linked into the
// benchmark (its root made here, not loaded from the plug-in folder), for
// the run: items are cloned from them as the workbench does. One set lives
// at a time; `find` reaches it.
class BenchLinkedTemplates
{
public:
    BenchLinkedTemplates()
    {
        root.createWidgets(templates);
        current() = this;
    }
    ~BenchLinkedTemplates()
    {
        current() = nullptr;
        for (Plugin_GuiItem_Widget* widget : qAsConst(templates))
            root.deleteWidget(widget);
    }
    BenchLinkedTemplates(const BenchLinkedTemplates&) = delete;
    BenchLinkedTemplates& operator=(const BenchLinkedTemplates&) = delete;

    // The template of the kind from the living set, or null.
    static Plugin_GuiItem_Widget* find(const QString& kind)
    {
        if (!current())
            return nullptr;
        for (Plugin_GuiItem_Widget* widget : qAsConst(current()->templates)) {
            if (widget->getObjectType() == kind)
                return widget;
        }
        return nullptr;
    }

private:
    static BenchLinkedTemplates*& current()
    {
        static BenchLinkedTemplates* living = nullptr;
        return living;
    }

    PGuiItem_Basic root;
    QList<Plugin_GuiItem_Widget*> templates;
};

// runWidgetBenchmarks with the linked plug-in's templates alive while the
// benchmarks run: made once the application exists, deleted before it goes.
inline int runLinkedItemBenchmarks(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv, [] {
        BenchLinkedTemplates templates;
        benchmark::RunSpecifiedBenchmarks();
    });
}

#endif // BENCHLINKEDTEMPLATES_H
