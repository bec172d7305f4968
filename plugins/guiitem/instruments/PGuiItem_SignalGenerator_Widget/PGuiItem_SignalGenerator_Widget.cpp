#include "PGuiItem_SignalGenerator_Widget.h"

#include "KavrioProperty.h"
#include "PGuiItem_EnableGroup.h"
#include "PGuiItem_SignalGeneratorChannel_Widget.h"
#include "PGuiItem_TimeOfDay.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtDebug>

#include <limits>
#include <vector>

namespace {

const QString keyUpdateInterval = QStringLiteral("update-interval");
const QString keyOn = QStringLiteral("on");
const QString keyLayout = QStringLiteral("layout");

} // namespace

PGuiItem_SignalGenerator_Widget::PGuiItem_SignalGenerator_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("signalGenerator"), true, false, false,
                            QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_SignalGenerator_Widget);
    displayName = QStringLiteral("Signal Generator");

    // Only the channels bind signals.
    for (const char* key : {"data-in", "data-out", "auto-connect", "update-method"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);
    setKavrioPropertyEnable(keyLayout, true);
    kavrioProperty(keyLayout)->setOptions(QStringList{QStringLiteral("horizontal"), QStringLiteral("vertical")});
    PGuiItem_EnableGroup::setStyleSheetDoc(*this, QStringLiteral("PGuiItem_SignalGenerator_Widget"));

    KavrioProperty* interval = appendProperty(new KavrioProperty(keyUpdateInterval, KavrioProperty::InputType_lineEdit,
                                                                 true, QStringLiteral("100"), false, false));
    interval->setDoc(QStringLiteral("Signal update interval in ms"));
    timer = new QTimer(this);
    // Ticks as close to the interval as the platform allows: the coarse
    // default would let a 1 ms generator drift by up to 5 %.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval->getDefaultValue().toInt());
    connect(timer, &QTimer::timeout, this, &PGuiItem_SignalGenerator_Widget::onTimer);

    const PGuiItem_EnableGroup group(this, frameLayout, QStringLiteral("enable / disable signal generator"));
    groupBox = group.groupBox;
    childLayout = group.innerLayout;
    enableCheckBox = group.enableCheckBox;
    setInputWidget(groupBox);

    KavrioProperty* on = appendProperty(
        new KavrioProperty(keyOn, KavrioProperty::InputType_checkBox, true, QStringLiteral("false"), false, false));
    on->setDoc(QStringLiteral("Start stop the signal generator"));
    connect(enableCheckBox, &QCheckBox::released, this, &PGuiItem_SignalGenerator_Widget::onReleased);
    if (on->getDefaultValue().toBool()) {
        enableCheckBox->setChecked(true);
        timer->start();
    }

    acceptedChildTypes << QStringLiteral("signalGeneratorChannelSine") << QStringLiteral("signalGeneratorChannelSquare")
                       << QStringLiteral("signalGeneratorChannelTriangle")
                       << QStringLiteral("signalGeneratorChannelRadarMap")
                       << QStringLiteral("signalGeneratorChannelImageBuffer");
}

PGuiItem_SignalGenerator_Widget::~PGuiItem_SignalGenerator_Widget()
{
    timer->stop();
    deleteTreeItemChilds();
    channels.clear();
}

void PGuiItem_SignalGenerator_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    groupBox->setTitle(title());
}

// --- Properties -------------------------------------------------------------------

QVariant PGuiItem_SignalGenerator_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (name == keyUpdateInterval) {
        // An active timer restarts with the new interval.
        timer->setInterval(intervalOf(value));
    } else if (name == keyOn) {
        const bool run = value.toBool();
        if (run && !timer->isActive())
            timer->start();
        else if (!run && timer->isActive())
            timer->stop();
        enableCheckBox->setChecked(run);
    } else {
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
        return getKavrioProperty(name);
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

int PGuiItem_SignalGenerator_Widget::intervalOf(const QVariant& value)
{
    // Read as a 64-bit number, so that one beyond the int range is not
    // wrapped into an arbitrary interval; digits beyond even that range
    // count as the largest number of their sign, and text that is no whole
    // number counts as 0.
    bool isNumber = false;
    qint64 asked = value.toLongLong(&isNumber);
    if (!isNumber) {
        static const QRegularExpression wholeNumber(QStringLiteral("^\\s*([+-]?)\\d+\\s*$"));
        const QRegularExpressionMatch match = wholeNumber.match(value.toString());
        if (match.hasMatch())
            asked = match.captured(1) == QLatin1String("-") ? std::numeric_limits<qint64>::min()
                                                            : std::numeric_limits<qint64>::max();
    }
    const qint64 bounded = qBound(qint64(minimumInterval), asked, qint64(std::numeric_limits<int>::max()));
    // Said as every line of a load is, naming the item.
    if (bounded != asked)
        qWarning().noquote() << getItemName() + QStringLiteral(": ")
                                    + QStringLiteral("Property '%1' only supports values from %2 to %3, found: '%4'. "
                                                     "Value set to %5")
                                          .arg(keyUpdateInterval, QString::number(minimumInterval),
                                               QString::number(std::numeric_limits<int>::max()), value.toString(),
                                               QString::number(bounded));
    return int(bounded);
}

QVariant PGuiItem_SignalGenerator_Widget::getKavrioProperty(QString name) const
{
    if (name == keyUpdateInterval)
        return timer->interval();
    if (name == keyOn)
        return timer->isActive();
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

bool PGuiItem_SignalGenerator_Widget::acceptsDataItem(DataItem*)
{
    return false;
}

AbstractTreeItem* PGuiItem_SignalGenerator_Widget::createInstance()
{
    return new PGuiItem_SignalGenerator_Widget(getPlugin());
}

QString PGuiItem_SignalGenerator_Widget::getIconPath() const
{
    return getDocPath() + QStringLiteral("/signalGeneratorImages/toolIcon.png");
}

// --- Slots ----------------------------------------------------------------------------

void PGuiItem_SignalGenerator_Widget::onClicked(bool checked)
{
    setKavrioProperty(keyOn, checked);
}

void PGuiItem_SignalGenerator_Widget::onReleased()
{
    onClicked(enableCheckBox->checkState() != Qt::Unchecked);
}

void PGuiItem_SignalGenerator_Widget::onTimer()
{
    tickTime = PGuiItem_TimeOfDay::now();
    // A channel's write runs match events and scripts before it returns; they
    // may delete channels or the generator itself. The tick works on guarded
    // copies: a channel added meanwhile waits for the next tick, a deleted
    // one is skipped, and a deleted generator ends the tick. Every channel
    // gets the tick's time from this local copy, which outlives the
    // generator.
    const QTime time = tickTime;
    std::vector<QPointer<PGuiItem_SignalGeneratorChannel_Widget>> snapshot(channels.cbegin(), channels.cend());
    QPointer<PGuiItem_SignalGenerator_Widget> self(this);
    for (const QPointer<PGuiItem_SignalGeneratorChannel_Widget>& channel : snapshot) {
        if (channel)
            channel->generate(time);
        if (!self)
            return;
    }
}

// --- Children ---------------------------------------------------------------------------

bool PGuiItem_SignalGenerator_Widget::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(child);
    auto* channel = dynamic_cast<PGuiItem_SignalGeneratorChannel_Widget*>(child);
    if (!acceptTreeItemChild(static_cast<AbstractTreeItem*>(widget)) || !channel) {
        log(QvLog_Interface::Type_error,
            QStringLiteral("PGuiItem_SignalGenerator_Widget::insertTreeItemChild(): signal generator element can "
                           "only accept signal generator channel"));
        return false;
    }
    if (channels.contains(channel))
        return false;
    // The channel takes the same place in the tick's order as among the
    // children and in the layout, as it will after the project is reopened.
    if (index < 0 || index > channels.size())
        index = channels.size();
    if (!Plugin_GuiItem_Widget::insertTreeItemChild(index, child))
        return false;
    channels.insert(index, channel);
    // Channels stand before the check box, which stays last.
    childLayout->removeWidget(enableCheckBox);
    childLayout->addWidget(enableCheckBox);
    return true;
}

void PGuiItem_SignalGenerator_Widget::removeOneTreeItemChild(AbstractTreeItem* child)
{
    // Looked up by address: a channel being destroyed no longer answers a
    // dynamic cast.
    for (PGuiItem_SignalGeneratorChannel_Widget* candidate : qAsConst(channels)) {
        if (static_cast<AbstractTreeItem*>(candidate) == child) {
            childItems.removeOne(candidate);
            channels.removeOne(candidate);
            return;
        }
    }
}
