#ifndef PGUIITEM_TEST_CHECKBOX_H
#define PGUIITEM_TEST_CHECKBOX_H

#include "Plugin_GuiItem_Widget.h"

class QCheckBox;

// A check box that writes its state to its output bit: the base's
// onStateChanged at work. It stands in for the real check box item in the
// tests of the core.
class PGuiItem_Test_CheckBox : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    // The kind is "testCheckBox"; a test may make the stand-in answer to the
    // real kind's name instead.
    explicit PGuiItem_Test_CheckBox(PluginInterface_GuiItem* plugin, QString kind = QStringLiteral("testCheckBox"));

    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    // Documented like a real kind: ":/PGuiItem_Test/<kind>".
    QString getDocPath() const override;
    QString getValue() override;

    QCheckBox* checkBox() const { return box; }

private:
    QCheckBox* box;
};

#endif // PGUIITEM_TEST_CHECKBOX_H
