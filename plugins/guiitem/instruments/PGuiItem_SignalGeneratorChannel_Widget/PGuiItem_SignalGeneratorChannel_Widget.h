#ifndef PGUIITEM_SIGNALGENERATORCHANNEL_WIDGET_H
#define PGUIITEM_SIGNALGENERATORCHANNEL_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QTime>

class QLabel;

// Base of every channel of a signal generator: a small item that lives only
// under a generator, shows its title and the signal it drives, and writes one
// value to its data-out on each of the generator's ticks.
class PGuiItem_SignalGeneratorChannel_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    PGuiItem_SignalGeneratorChannel_Widget(PluginInterface_GuiItem* plugin, const QString& typeKey);

    // "<title> (<data-out path>)".
    void reload() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    QString getIconPath() const override;
    // Only a signal generator.
    bool acceptTreeItemParent(AbstractTreeItem* parent) const override;

    // One tick: writes the channel's value for the tick's time of day to the
    // signal bound to data-out; nothing when none is bound. The write may
    // delete this channel (a match event, a script): nothing touches the
    // channel after it.
    virtual void generate(const QTime& tickTime) = 0;

    QLabel* getChannelLabel() const { return channelLabel; }

protected:
    QLabel* channelLabel = nullptr;
};

#endif // PGUIITEM_SIGNALGENERATORCHANNEL_WIDGET_H
