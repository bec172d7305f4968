/*
 * Keeps the four wave parameters of a signal generator channel both as editable properties and as
 * plain float fields that a subclass can read on each tick. The constructor creates the properties
 * and copies their defaults into the fields; from then on the setter and getter work on the fields
 * alone and hand other names to Plugin_GuiItem_Widget. Two helpers serve a subclass's tick: one
 * turns the time into seconds, the other sends a computed number through the output port.
 */
#include "PGuiItem_SignalGeneratorChannelA_Widget.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "Signal_Data.h"
#include "Signal_PortOut.h"

namespace {

const QString keyFrequency = QStringLiteral("frequency");
const QString keyAmplitude = QStringLiteral("amplitude");
const QString keyPhase = QStringLiteral("phase");
const QString keyOffset = QStringLiteral("offset");

// Floats and every signed and unsigned integer type.
constexpr int acceptedTypes = 0x7F90;

} // namespace

PGuiItem_SignalGeneratorChannelA_Widget::PGuiItem_SignalGeneratorChannelA_Widget(PluginInterface_GuiItem* plugin,
                                                                                 const QString& typeKey)
    : PGuiItem_SignalGeneratorChannel_Widget(plugin, typeKey)
{
    // The field member is a reference, so the loop writes straight into the channel's own floats
    // although the table is const.
    const struct
    {
        const QString& key;
        const char* defaultValue;
        const char* doc;
        float& field;
    } rows[] = {
        {keyFrequency, "0.1", "Signal frequency in Hz", frequency},
        {keyAmplitude, "1", "Signal amplitude", amplitude},
        {keyPhase, "0", "Signal phase in rad", phase},
        {keyOffset, "0", "Signal offset", offset},
    };
    for (const auto& row : rows) {
        auto* property = appendProperty(new KavrioProperty(row.key, KavrioProperty::InputType_lineEdit, true,
                                                           QString::fromLatin1(row.defaultValue), false, false));
        property->setDoc(QString::fromLatin1(row.doc));
        property->setNumberRule(KavrioProperty::NumberRule_finite);
        // The default text decides the start value and replaces the field's initialiser from the
        // class, so a new default belongs in the table.
        row.field = property->getDefaultValue().toFloat();
    }
}

QVariant PGuiItem_SignalGeneratorChannelA_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    float* field = nullptr;
    if (name == keyFrequency)
        field = &frequency;
    else if (name == keyAmplitude)
        field = &amplitude;
    else if (name == keyPhase)
        field = &phase;
    else if (name == keyOffset)
        field = &offset;
    // No field was chosen, so the name is not a wave parameter and the base class handles it.
    if (!field) {
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
        return getKavrioProperty(name);
    }
    // Text that is no number gives 0; "inf", "nan" and values beyond the
    // float range are taken as the conversion gives them.
    *field = value.toFloat();
    raiseDataChanged();
    // Read back rather than echoed: for the text "abc" the caller gets the 0 that was kept.
    return getKavrioProperty(name);
}

QVariant PGuiItem_SignalGeneratorChannelA_Widget::getKavrioProperty(QString name) const
{
    if (name == keyFrequency)
        return frequency;
    if (name == keyAmplitude)
        return amplitude;
    if (name == keyPhase)
        return phase;
    if (name == keyOffset)
        return offset;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

bool PGuiItem_SignalGeneratorChannelA_Widget::acceptsDataItem(DataItem* signal)
{
    return signal && (signal->typeId & acceptedTypes);
}

double PGuiItem_SignalGeneratorChannelA_Widget::secondsOf(const QTime& tickTime)
{
    // Dividing by 1000.0 keeps the milliseconds: 00:00:01.500 gives 1.5.
    return tickTime.isValid() ? tickTime.msecsSinceStartOfDay() / 1000.0 : 0.0;
}

void PGuiItem_SignalGeneratorChannelA_Widget::writeValue(float value)
{
    Signal_PortOut* port = outPort();
    Signal_Data data;
    port->toSignalData(value, data);
    port->setValue(data);
}
