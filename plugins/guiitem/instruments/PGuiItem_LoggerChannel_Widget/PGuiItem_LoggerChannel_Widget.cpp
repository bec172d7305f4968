/*
 * Passes each number received on data-in straight to the logger above it, storing and formatting
 * nothing itself; all it shows is a caption of two labels. The constructor builds the labels and
 * sets the property defaults, and reload() fills in the signal text. The public field logger is
 * the link: PGuiItem_Logger_Widget sets it when it inserts the channel and clears it when the
 * channel leaves, and the receivers do nothing while it is null.
 */
#include "PGuiItem_LoggerChannel_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "PGuiItem_Logger_Widget.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

// Floats and every signed and unsigned integer type.
constexpr int acceptedTypes = 0x7F90;

} // namespace

PGuiItem_LoggerChannel_Widget::PGuiItem_LoggerChannel_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("loggerChannel"), false, true, false, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_LoggerChannel_Widget);
    displayName = QStringLiteral("Logger Channel");

    // The title, then "title (signal)", side by side in the outer layout.
    frameLayout->addWidget(titleLabel);
    // Without a title the label hides but keeps its place, so that the
    // signal text stays in the second column, under the other channels'.
    QSizePolicy titlePolicy = titleLabel->sizePolicy();
    titlePolicy.setRetainSizeWhenHidden(true);
    titleLabel->setSizePolicy(titlePolicy);
    valueLabel = new QLabel(this);
    // Style sheets select the label by this object name, so it has to stay equal to the one listed
    // in setStyleSheetDoc() below.
    valueLabel->setObjectName(QStringLiteral("__loggerChannel"));
    frameLayout->addWidget(valueLabel);
    setInputWidget(valueLabel);

    // Every value reaches the logger as it arrives; the channel writes no
    // signal.
    kavrioProperty(QStringLiteral("update-method"))->setDefaultValue(QStringLiteral("on-new-data"));
    kavrioProperty(QStringLiteral("enabled"))->setDefaultValue(QStringLiteral("disabled"));
    for (const char* key : {"data-out", "auto-connect"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);
    PGuiItem_Doc::setStyleSheetDoc(*this, QStringLiteral("PGuiItem_LoggerChannel_Widget"),
                                   {{QStringLiteral("Logger channel"), QStringLiteral("QLabel"),
                                     QStringLiteral("__loggerChannel")},
                                    {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")}});
    installEventFilter(this);
}

PGuiItem_LoggerChannel_Widget::~PGuiItem_LoggerChannel_Widget()
{
    if (AbstractTreeItem* parent = getTreeItemParent())
        parent->removeChild(this);
}

void PGuiItem_LoggerChannel_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    // Without a title and a signal there is nothing to name: no bare "()".
    const QString name = title();
    const QString signal = getNameIn();
    // Title "Speed" with signal "a/b" gives "Speed (a/b)".
    valueLabel->setText(name.isEmpty() && signal.isEmpty() ? QString()
                                                           : name + QStringLiteral(" (") + signal + QLatin1Char(')'));
}

QVariant PGuiItem_LoggerChannel_Widget::setKavrioProperty(QString name, QVariant value)
{
    // An unchanged value returns here, so it raises no data change.
    if (getKavrioProperty(name) == value)
        return value;
    Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_LoggerChannel_Widget::getKavrioProperty(QString name) const
{
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

QString PGuiItem_LoggerChannel_Widget::getValue()
{
    return QStringLiteral("0");
}

bool PGuiItem_LoggerChannel_Widget::acceptsDataItem(DataItem* signal)
{
    // One bit shared with the mask is enough; a null signal is refused before its type is read.
    return signal && (signal->typeId & acceptedTypes);
}

AbstractTreeItem* PGuiItem_LoggerChannel_Widget::createInstance()
{
    return new PGuiItem_LoggerChannel_Widget(getPlugin());
}

QString PGuiItem_LoggerChannel_Widget::getIconPath() const
{
    return getDocPath() + QStringLiteral("/loggerChannelImages/toolIcon.png");
}

bool PGuiItem_LoggerChannel_Widget::acceptTreeItemParent(AbstractTreeItem* parent) const
{
    // Compares the type name, not the class: "logger" is the name PGuiItem_Logger_Widget hands to
    // its base.
    return parent && parent->getObjectType() == QLatin1String("logger");
}

// The logger ignores values while it is not logging. Within one millisecond a later value replaces
// the earlier one in this channel's cell; a value in a new millisecond first completes the
// previous row, which can write to the file during this call.
void PGuiItem_LoggerChannel_Widget::receiveValue(Signal_PortIn*, quint64 value, bool)
{
    if (logger)
        logger->addValue(this, value);
}

// Kept apart from the unsigned overload so that the sign survives: -1 is logged as "-1", not as
// 18446744073709551615.
void PGuiItem_LoggerChannel_Widget::receiveValue(Signal_PortIn*, qint64 value, bool)
{
    if (logger)
        logger->addValue(this, value);
}

// The logger writes floats with 8 significant digits, so one third becomes "0.33333334".
void PGuiItem_LoggerChannel_Widget::receiveValue(Signal_PortIn*, float value, bool)
{
    if (logger)
        logger->addValue(this, value);
}
