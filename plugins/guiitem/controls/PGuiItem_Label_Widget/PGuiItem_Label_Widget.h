#ifndef PGUIITEM_LABEL_WIDGET_H
#define PGUIITEM_LABEL_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QByteArray>

class QLabel;

// Shows the value of its input signal as text between a title and a unit, or
// only static text (title and unit) without one. It never writes a signal.
//
// A value is kept as it arrives and turned into text only when it shows:
// a signal written thousands of times a second costs a copy per write, and
// the text is made and painted at most once per screen frame.
class PGuiItem_Label_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_Label_Widget(PluginInterface_GuiItem* plugin);

    // Title and unit (bare, without parentheses), enabled state; the value
    // shows only while a signal is bound to data-in.
    void reload() override;
    // The newest value as text, also before it reached the screen.
    QString getValue() override;
    // Every signal but devices and groups.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    // A bound item (moved, copied, bound by a drop) shows its signal's
    // current value at once.
    bool receiptOnlyShows() const override { return true; }

    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;
    void receiveDefault(quint64 value) override;
    void receiveDefault(qint64 value) override;
    void receiveDefault(float value) override;
    // A char port's reset: the value is emptied.
    void receiveDefault() override;

protected:
    void refreshDisplay() override;
    // The unit shows bare.
    QString unitLabelText(const QString& unit) const override;

private:
    enum class Kind
    {
        empty,
        unsignedValue,
        signedValue,
        floatValue,
        bytes
    };

    QString valueText() const;

    QLabel* valueLabel;
    Kind kind = Kind::empty;
    quint64 unsignedValue = 0;
    qint64 signedValue = 0;
    float floatValue = 0.0f;
    QByteArray bytesValue;
};

#endif // PGUIITEM_LABEL_WIDGET_H
