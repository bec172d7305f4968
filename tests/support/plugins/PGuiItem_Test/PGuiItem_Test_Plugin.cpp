#include "PGuiItem_Test_Plugin.h"

#include "PGuiItem_Test_CheckBox.h"
#include "PGuiItem_Test_ComboBox.h"
#include "PGuiItem_Test_Container.h"
#include "PGuiItem_Test_Display.h"
#include "PGuiItem_Test_LineEdit.h"

#include <QtGlobal>

void PGuiItem_Test_Plugin::createWidgets(QList<Plugin_GuiItem_Widget*>& widgets)
{
    setProperty("createWidgetsCalls", property("createWidgetsCalls").toInt() + 1);
    // PGUIITEM_TEST_KINDS, a comma-separated list of kinds, lets a test leave
    // kinds out, offer one twice, or have the stand-ins answer to the names
    // of the real check box, combo box and line edit ("checkBox", ...);
    // unset, every stand-in comes once under its own name.
    QStringList kinds = QString::fromLocal8Bit(qgetenv("PGUIITEM_TEST_KINDS")).split(QLatin1Char(','));
    if (!qEnvironmentVariableIsSet("PGUIITEM_TEST_KINDS"))
        kinds = QStringList{QStringLiteral("testDisplay"), QStringLiteral("testCheckBox"),
                            QStringLiteral("testComboBox"), QStringLiteral("testLineEdit"),
                            QStringLiteral("testContainer")};
    for (const QString& kind : qAsConst(kinds)) {
        if (kind == QLatin1String("testDisplay"))
            widgets.append(new PGuiItem_Test_Display(this));
        else if (kind == QLatin1String("testCheckBox") || kind == QLatin1String("checkBox"))
            widgets.append(new PGuiItem_Test_CheckBox(this, kind));
        else if (kind == QLatin1String("testComboBox") || kind == QLatin1String("comboBox"))
            widgets.append(new PGuiItem_Test_ComboBox(this, kind));
        else if (kind == QLatin1String("testLineEdit") || kind == QLatin1String("lineEdit"))
            widgets.append(new PGuiItem_Test_LineEdit(this, kind));
        else if (kind == QLatin1String("testContainer"))
            widgets.append(new PGuiItem_Test_Container(this));
    }
}

void PGuiItem_Test_Plugin::deleteWidget(Plugin_GuiItem_Widget* widget)
{
    delete widget;
}
