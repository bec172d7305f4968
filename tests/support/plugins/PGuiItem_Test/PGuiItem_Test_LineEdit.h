#ifndef PGUIITEM_TEST_LINEEDIT_H
#define PGUIITEM_TEST_LINEEDIT_H

#include "Plugin_GuiItem_Widget.h"

class QLineEdit;

// A line edit that stands in for the real line edit item in the tests of the
// core: it watches its field and itself, so the base's key capture and
// edit-mode press hook see what the user does.
class PGuiItem_Test_LineEdit : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    // The kind is "testLineEdit"; a test may make the stand-in answer to the
    // real kind's name instead.
    explicit PGuiItem_Test_LineEdit(PluginInterface_GuiItem* plugin, QString kind = QStringLiteral("testLineEdit"));

    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;

    QLineEdit* lineEdit() const { return field; }

private:
    QLineEdit* field;
};

#endif // PGUIITEM_TEST_LINEEDIT_H
