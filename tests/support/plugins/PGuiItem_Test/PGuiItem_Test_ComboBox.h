#ifndef PGUIITEM_TEST_COMBOBOX_H
#define PGUIITEM_TEST_COMBOBOX_H

#include "Plugin_GuiItem_Widget.h"

class QComboBox;

// A combo box that stands in for the real combo box item in the tests of
// the core: the kind the panel creates for enumerated signals.
class PGuiItem_Test_ComboBox : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    // The kind is "testComboBox"; a test may make the stand-in answer to the
    // real kind's name instead.
    explicit PGuiItem_Test_ComboBox(PluginInterface_GuiItem* plugin, QString kind = QStringLiteral("testComboBox"));

    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;

    QComboBox* comboBox() const { return box; }

private:
    QComboBox* box;
};

#endif // PGUIITEM_TEST_COMBOBOX_H
