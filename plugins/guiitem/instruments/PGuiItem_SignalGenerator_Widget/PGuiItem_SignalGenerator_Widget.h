#ifndef PGUIITEM_SIGNALGENERATOR_WIDGET_H
#define PGUIITEM_SIGNALGENERATOR_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QList>
#include <QTime>

class PGuiItem_SignalGeneratorChannel_Widget;
class QCheckBox;
class QGroupBox;
class QTimer;

// Drives signals without a target: while it is on, a timer ticks every
// "update-interval" milliseconds and each tick asks every channel placed
// under it, in the order of the child list, to write one value for the
// tick's time of day. The generator itself binds no signal.
class PGuiItem_SignalGenerator_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_SignalGenerator_Widget(PluginInterface_GuiItem* plugin);
    // Stops the timer before the channels go, so no tick reaches one.
    ~PGuiItem_SignalGenerator_Widget() override;

    // The group box shows the title.
    void reload() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // No signal binds to the generator itself.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    QString getIconPath() const override;

    const QList<PGuiItem_SignalGeneratorChannel_Widget*>& getChannels() const { return channels; }
    QCheckBox* getEnableCheckBox() const { return enableCheckBox; }
    QTimer* getTimer() const { return timer; }
    // Time of day of the last tick; invalid before the first.
    const QTime& getTickTime() const { return tickTime; }

    // The shortest interval the timer runs at: a 0 ms timer would fire on
    // every pass of the event loop and keep the GUI thread busy writing.
    static constexpr int minimumInterval = 1;

public slots:
    void onClicked(bool checked);
    // The check box after a click has toggled it: ticked starts, unticked
    // stops.
    void onReleased();
    // One tick.
    void onTimer();

protected:
    // Generator channels only, at the index in the child list, the layout
    // and the tick's order alike; anything else is refused with an error
    // line.
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    // The interval a written value asks for, brought into the range the
    // timer runs at (with a warning when it was outside).
    int intervalOf(const QVariant& value);

    QList<PGuiItem_SignalGeneratorChannel_Widget*> channels;
    QGroupBox* groupBox = nullptr;
    QCheckBox* enableCheckBox = nullptr;
    QTime tickTime;
    QTimer* timer = nullptr;
};

#endif // PGUIITEM_SIGNALGENERATOR_WIDGET_H
