#ifndef PGUIITEM_LOGGERCHANNEL_WIDGET_H
#define PGUIITEM_LOGGERCHANNEL_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

class PGuiItem_Logger_Widget;
class QLabel;

// One column of a logger: every value of the numeric signal bound to its
// data-in goes to its logger, which writes it under the signal's path. It
// lives only under a logger.
class PGuiItem_LoggerChannel_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_LoggerChannel_Widget(PluginInterface_GuiItem* plugin);
    // Leaves the logger first, so the logger never keeps a deleted channel.
    ~PGuiItem_LoggerChannel_Widget() override;

    // The label shows "title (data-in)".
    void reload() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // Always "0": the channel keeps no value.
    QString getValue() override;
    // Floats and every integer type.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    QString getIconPath() const override;
    bool acceptTreeItemParent(AbstractTreeItem* parent) const override;

    // Hand the value to the logger, when the channel is under one.
    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    // Byte arrays are dropped: the overload above hides the base's.
    using Plugin_GuiItem_Widget::receiveValue;

    QLabel* valueLabel = nullptr;
    // Set by the logger that holds the channel; null otherwise.
    PGuiItem_Logger_Widget* logger = nullptr;
    // The channel's cell in the logger's row.
    int column = 0;
};

#endif // PGUIITEM_LOGGERCHANNEL_WIDGET_H
