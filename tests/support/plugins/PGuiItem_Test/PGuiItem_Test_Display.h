#ifndef PGUIITEM_TEST_DISPLAY_H
#define PGUIITEM_TEST_DISPLAY_H

#include "Plugin_GuiItem_Widget.h"

class QLabel;

// A GUI item that shows its input signal's value as formatted text in a
// label, the way value-showing items do: the text is formatted when a value
// arrives and put on screen by the base's coalesced refresh. It counts its
// refreshes and the label's paints for the tests and benchmarks.
class PGuiItem_Test_Display : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_Test_Display(PluginInterface_GuiItem* plugin);

    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    // Documented like a real kind: ":/PGuiItem_Test/testDisplay".
    QString getDocPath() const override;
    QString getValue() override;

    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;

    QLabel* valueLabel() const { return label; }
    int refreshCount() const { return refreshes; }
    int paintCount() const { return paints; }

protected:
    void refreshDisplay() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showText(QString text);

    QLabel* label;
    QString valueText;
    int refreshes = 0;
    int paints = 0;
};

#endif // PGUIITEM_TEST_DISPLAY_H
