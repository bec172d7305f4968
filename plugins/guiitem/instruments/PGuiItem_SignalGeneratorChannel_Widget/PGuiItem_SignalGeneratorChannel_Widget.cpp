#include "PGuiItem_SignalGeneratorChannel_Widget.h"

#include "KavrioProperty.h"

#include <QBoxLayout>
#include <QLabel>

// The resources of every channel kind live in the kinds' own folders; each
// bundle is registered by whichever channel is built first.
static void registerChannelResources()
{
    Q_INIT_RESOURCE(PGuiItem_SignalGeneratorChannelSine_Widget);
    Q_INIT_RESOURCE(PGuiItem_SignalGeneratorChannelSquare_Widget);
    Q_INIT_RESOURCE(PGuiItem_SignalGeneratorChannelTriangle_Widget);
    Q_INIT_RESOURCE(PGuiItem_SignalGeneratorChannelImageBuffer_Widget);
    Q_INIT_RESOURCE(PGuiItem_SignalGeneratorChannelRadarMap_Widget);
}

PGuiItem_SignalGeneratorChannel_Widget::PGuiItem_SignalGeneratorChannel_Widget(PluginInterface_GuiItem* plugin,
                                                                               const QString& typeKey)
    : Plugin_GuiItem_Widget(plugin, typeKey, false, true, false, QStringLiteral("horizontal"))
{
    registerChannelResources();

    // A channel only writes.
    for (const char* key : {"data-in", "auto-connect", "update-method"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);
    kavrioProperty(QStringLiteral("enabled"))->setDefaultValue(QStringLiteral("disabled"));
    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_SignalGeneratorChannel_Widget"),
        {{QStringLiteral("Signal generator channel"), QStringLiteral("QLabel"),
          QStringLiteral("__signalGeneratorChannel")},
         {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")}});

    channelLabel = new QLabel(this);
    channelLabel->setObjectName(QStringLiteral("__signalGeneratorChannel"));
    setInputWidget(channelLabel);
    frameLayout->addWidget(titleLabel);
    // Without a title the label hides but keeps its place, so that the
    // signal text stays in the second column, under the other channels'.
    QSizePolicy titlePolicy = titleLabel->sizePolicy();
    titlePolicy.setRetainSizeWhenHidden(true);
    titleLabel->setSizePolicy(titlePolicy);
    frameLayout->addWidget(channelLabel);
    installEventFilter(this);
}

void PGuiItem_SignalGeneratorChannel_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    // Without a title and a signal there is nothing to name: no bare "()".
    const QString name = title();
    const QString signal = getNameOut();
    channelLabel->setText(name.isEmpty() && signal.isEmpty() ? QString()
                                                             : QStringLiteral("%1 (%2)").arg(name, signal));
}

QString PGuiItem_SignalGeneratorChannel_Widget::getIconPath() const
{
    return getDocPath() + QStringLiteral("/signalGeneratorChannelImages/toolIcon.png");
}

bool PGuiItem_SignalGeneratorChannel_Widget::acceptTreeItemParent(AbstractTreeItem* parent) const
{
    return parent && parent->getObjectType() == QLatin1String("signalGenerator");
}
