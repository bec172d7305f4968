#include "PGuiItem_Slider_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "PGuiItem_Number.h"
#include "Signal_Data.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QBoxLayout>
#include <QDoubleValidator>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>
#include <limits>

namespace {

const QString keyMin = QStringLiteral("min");
const QString keyMax = QStringLiteral("max");
const QString keyLayout = QStringLiteral("layout");
const QString textHorizontal = QStringLiteral("horizontal");
const QString textVertical = QStringLiteral("vertical");

// Bit, bit field, float and every integer type.
constexpr int acceptedTypes = DataItem::TypeId_bit | DataItem::TypeId_bitfield | DataItem::TypeId_float
                              | DataItem::TypeId_sint8 | DataItem::TypeId_sint16 | DataItem::TypeId_sint32
                              | DataItem::TypeId_sint64 | DataItem::TypeId_uint8 | DataItem::TypeId_uint16
                              | DataItem::TypeId_uint32 | DataItem::TypeId_uint64;
static_assert(acceptedTypes == 0x7F93, "the numeric types");

constexpr qint64 lowestPosition = std::numeric_limits<int>::min();
constexpr qint64 highestPosition = std::numeric_limits<int>::max();

// Slider positions are ints: values beyond saturate at the nearest end.
int positionOf(qint64 value)
{
    return int(qBound(lowestPosition, value, highestPosition));
}

// Truncated toward zero, saturated; NaN gives 0 (callers keep NaN away
// where it must not move anything).
int positionOf(double value)
{
    return positionOf(PGuiItem_Number::toSint64(value));
}

// The float a "min" or "max" text stands for; a text that is no number
// reads as 0, and one beyond the float range as an infinity.
float endOf(const QVariant& value)
{
    return PGuiItem_Number::toFloat(value.toReal());
}

} // namespace

PGuiItem_Slider_Widget::PGuiItem_Slider_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("slider"), false, true, true, textHorizontal)
{
    Q_INIT_RESOURCE(PGuiItem_Slider_Widget);
    displayName = QStringLiteral("Slider");

    KavrioProperty* minRow = appendProperty(
        new KavrioProperty(keyMin, KavrioProperty::InputType_lineEdit, true, QStringLiteral("0"), false, true));
    minRow->setDoc(QStringLiteral("Slider minimal value"));
    min = endOf(minRow->getDefaultValue());
    minRow->setValidator(new QDoubleValidator());
    KavrioProperty* maxRow = appendProperty(
        new KavrioProperty(keyMax, KavrioProperty::InputType_lineEdit, true, QStringLiteral("0"), false, true));
    maxRow->setDoc(QStringLiteral("Slider maximal value"));
    max = endOf(maxRow->getDefaultValue());
    maxRow->setValidator(new QDoubleValidator());

    KavrioProperty* layoutRow = kavrioProperty(keyLayout);
    layoutRow->setEnabled(true);
    layoutRow->setOptions(QStringList{textHorizontal, textVertical});
    layoutRow->setDefaultValue(textHorizontal);
    layoutRow->setDoc(QStringLiteral("Defines the widget layout direction.<ul><li>%1: The layout is horizontal. The "
                                     "child widget position, witdh and height are set automatically</li><li>%2: The "
                                     "layout is vertical. The child widget position, witdh and height are set "
                                     "automatically</li></ul>")
                          .arg(textHorizontal, textVertical));

    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_Slider_Widget"),
        {{QStringLiteral("Slider"), QStringLiteral("QSlider"), QStringLiteral("__slider")},
         {QStringLiteral("Title label"), QStringLiteral("QLabel"), QStringLiteral("__title")},
         {QStringLiteral("Unit label"), QStringLiteral("QLabel"), QStringLiteral("__unit")},
         {QStringLiteral("Min label"), QStringLiteral("QLabel"), QStringLiteral("__min")},
         {QStringLiteral("Max label"), QStringLiteral("QLabel"), QStringLiteral("__max")}});

    slider = new QSlider(this);
    slider->setObjectName(QStringLiteral("__slider"));
    setInputWidget(slider);
    minLabel = new QLabel(this);
    minLabel->setObjectName(QStringLiteral("__min"));
    maxLabel = new QLabel(this);
    maxLabel->setObjectName(QStringLiteral("__max"));

    const int tickInterval = (slider->maximum() - slider->minimum()) / 10;
    slider->setTickInterval(tickInterval);
    slider->setPageStep(tickInterval);
    slider->setSingleStep(1);
    // The value follows the handle only when it is let go: a drag sends its
    // steps through sliderMoved, and received values move the handle alone.
    slider->setTracking(false);
    slider->setOrientation(Qt::Horizontal);
    slider->setTickPosition(QSlider::TicksBelow);

    // The row's own layout turns with "layout", so the labels go along.
    childLayout = frameLayout;
    frameLayout->addWidget(titleLabel);
    frameLayout->addWidget(unitLabel);
    frameLayout->addWidget(minLabel);
    frameLayout->addWidget(slider);
    frameLayout->addWidget(maxLabel);

    connect(slider, &QSlider::sliderPressed, this, &PGuiItem_Slider_Widget::onSliderPressed);
    connect(slider, &QSlider::sliderMoved, this, &PGuiItem_Slider_Widget::onSliderMoved);
    connect(slider, &QSlider::sliderReleased, this, &PGuiItem_Slider_Widget::onSliderReleased);
    connect(slider, &QSlider::valueChanged, this, &PGuiItem_Slider_Widget::onValueChanged);
    slider->installEventFilter(this);
    installEventFilter(this);
    // A new item shows as its settings say from the start: no empty labels.
    reload();
}

void PGuiItem_Slider_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    applyRange();
}

void PGuiItem_Slider_Widget::applyRange()
{
    DataItem* signal = inputPort->getSignal();
    if (!signal)
        signal = outputPort->getSignal();
    if (!signal)
        return;
    const float signalMin = signal->getMinimum().toFloat();
    const float signalMax = signal->getMaximum().toFloat();
    const bool signalRange = signalMax > signalMin;
    const bool userRange = max > min;
    float low = 0.0f;
    float high = 1.0f;
    if (signalRange && userRange) {
        low = std::max(min, signalMin);
        high = std::min(max, signalMax);
    } else if (signalRange) {
        low = signalMin;
        high = signalMax;
    } else if (userRange) {
        low = min;
        high = max;
    }
    // The slider's own rule orders the ends: a minimum above the maximum
    // raises it, a maximum below the minimum lowers it.
    slider->setMinimum(positionOf(double(low)));
    slider->setMaximum(positionOf(double(high)));
    // The labels show the ends asked for, not the whole numbers they became.
    minLabel->setText(QString::number(double(low), 'g', 6));
    maxLabel->setText(QString::number(double(high), 'g', 6));
    // The span of the widest int range does not fit an int.
    const int tickInterval = int((qint64(slider->maximum()) - qint64(slider->minimum())) / 10);
    slider->setTickInterval(tickInterval);
    slider->setPageStep(tickInterval);
}

QVariant PGuiItem_Slider_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (name == keyMin) {
        min = endOf(value);
        reload();
    } else if (name == keyMax) {
        max = endOf(value);
        reload();
    } else {
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_Slider_Widget::getKavrioProperty(QString name) const
{
    if (name == keyMin)
        return QVariant(min);
    if (name == keyMax)
        return QVariant(max);
    // The base reads its row's direction, which a text it does not know
    // leaves as it was; the slider's orientation always follows.
    if (name == keyLayout && isKavrioPropertyEnabled(name))
        return slider->orientation() == Qt::Vertical ? textVertical : textHorizontal;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

void PGuiItem_Slider_Widget::setLayoutDirection(QString direction)
{
    Plugin_GuiItem_Widget::setLayoutDirection(direction);
    if (direction == textVertical) {
        slider->setOrientation(Qt::Vertical);
        slider->setTickPosition(QSlider::TicksLeft);
    } else {
        slider->setOrientation(Qt::Horizontal);
        slider->setTickPosition(QSlider::TicksBelow);
    }
}

void PGuiItem_Slider_Widget::setMin(float value)
{
    min = value;
    reload();
}

void PGuiItem_Slider_Widget::setMax(float value)
{
    max = value;
    reload();
}

QString PGuiItem_Slider_Widget::getValue()
{
    const int position = positionWaiting ? waitingPosition : slider->sliderPosition();
    return QString::number(double(position), 'g', 6);
}

bool PGuiItem_Slider_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & acceptedTypes);
}

AbstractTreeItem* PGuiItem_Slider_Widget::createInstance()
{
    return new PGuiItem_Slider_Widget(getPlugin());
}

// --- Values in --------------------------------------------------------------------

void PGuiItem_Slider_Widget::receiveValue(Signal_PortIn*, quint64 value, bool)
{
    showPosition(value > quint64(highestPosition) ? int(highestPosition) : int(value));
}

void PGuiItem_Slider_Widget::receiveValue(Signal_PortIn*, qint64 value, bool)
{
    showPosition(positionOf(value));
}

void PGuiItem_Slider_Widget::receiveValue(Signal_PortIn*, float value, bool)
{
    // No place on the slider stands for NaN.
    if (std::isnan(value))
        return;
    showPosition(positionOf(double(value)));
}

void PGuiItem_Slider_Widget::receiveDefault(quint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_Slider_Widget::receiveDefault(qint64 value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_Slider_Widget::receiveDefault(float value)
{
    receiveValue(nullptr, value, true);
}

void PGuiItem_Slider_Widget::showPosition(int position)
{
    // Hot path: a signal written thousands of times a second stores its
    // newest position here and moves (and repaints) the handle once a frame.
    waitingPosition = position;
    positionWaiting = true;
    requestRefresh();
}

void PGuiItem_Slider_Widget::refreshDisplay()
{
    if (!positionWaiting)
        return;
    positionWaiting = false;
    // With tracking off only the handle moves and nothing is sent, unless
    // the user holds the handle: Qt reports that as a drag step.
    slider->setSliderPosition(waitingPosition);
}

// --- User steps --------------------------------------------------------------------

bool PGuiItem_Slider_Widget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == slider) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        // The repeat of a held page step comes as a timer event.
        case QEvent::Timer:
            takeShownPosition();
            break;
        default:
            break;
        }
    }
    return Plugin_GuiItem_Widget::eventFilter(watched, event);
}

void PGuiItem_Slider_Widget::takeShownPosition()
{
    // While the handle is held its position is the drag's, not a received one.
    if (slider->isSliderDown() || slider->sliderPosition() == slider->value())
        return;
    // Nothing is sent: the handle already shows this value.
    const QSignalBlocker quiet(slider);
    slider->setValue(slider->sliderPosition());
}

// --- Values out -------------------------------------------------------------------

void PGuiItem_Slider_Widget::onSliderPressed()
{
    if (!outputPort->getSignal())
        return;
    moved = false;
}

void PGuiItem_Slider_Widget::onSliderMoved(int value)
{
    if (!outputPort->getSignal())
        return;
    moved = true;
    send(value);
}

void PGuiItem_Slider_Widget::onSliderReleased()
{
    if (!outputPort->getSignal() || moved)
        return;
    send(slider->value());
}

void PGuiItem_Slider_Widget::onValueChanged(int value)
{
    if (!outputPort->getSignal())
        return;
    send(value);
}

void PGuiItem_Slider_Widget::send(int position)
{
    Signal_PortOut* port = outputPort;
    if (!port->getSignal())
        return;
    // The position is the value: as an integer it reaches every integer
    // type exactly, where a float would round it above 2^24.
    Signal_Data data(Signal_Data::currentTime());
    port->toSignalData(qint64(position), data);
    port->setValue(data);
}
