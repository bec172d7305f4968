/*
 * Decodes text lines of the form name=value into a uint16 signal and sends other lines to a
 * default output. The connect methods take a signal only if its name matches the configured one
 * and its type fits; the four names are properties, and changing one refreshes the connections.
 * valueInput and valueOutput are set by the connect methods and cleared by the remove methods, so
 * either can be null at any time between. decode keeps an unfinished line in pending from one call
 * to the next.
 */
#include "PProtocol_Test_Core.h"

#include "KavrioProperty.h"
#include "PProtocol_Test_PortIn.h"
#include "Signal_Data.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

namespace {

// Each signal name property starts with the member's current value, so the member's initial value
// is the one place that sets the default.
KavrioProperty* signalNameProperty(const char* name, const QString& defaultValue, const char* doc)
{
    auto* property = new KavrioProperty(QString::fromLatin1(name), KavrioProperty::InputType_lineEdit, true,
                                        defaultValue, false, true);
    property->setDoc(QString::fromLatin1(doc));
    return property;
}

// Keeps the count as a property on the object, readable by name from outside; a property not yet
// set converts to 0, so the first call stores 1.
void countCall(QObject* object, const char* property)
{
    object->setProperty(property, object->property(property).toInt() + 1);
}

} // namespace

PProtocol_Test_Core::PProtocol_Test_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine)
    : Plugin_Protocol_Core(plugin, engine, QStringLiteral("test"))
{
    // Read back on export, so that a saved project names its protocol again.
    auto* pluginProperty = new KavrioProperty(QStringLiteral("plugin"), KavrioProperty::InputType_lineEdit, true,
                                              QString(), false, false);
    // The plugin name is fixed: setKavrioProperty has no member for it, and getKavrioProperty
    // answers with a constant.
    pluginProperty->setWritable(false);
    pluginProperty->setDoc(QStringLiteral("Name of the plugin of this protocol (PProtocol_Test::test)"));
    appendProperty(pluginProperty);
    appendProperty(signalNameProperty("value-signal", valueSignal, "Name of the uint16 signal"));
    appendProperty(signalNameProperty("encoder-output", encoderOutput, "Name of the char signal sent"));
    appendProperty(signalNameProperty("decoder-input", decoderInput, "Name of the char signal received"));
    appendProperty(signalNameProperty("decoder-default-output", decoderDefaultOutput,
                                      "Name of the char signal for undecoded lines"));
}

PProtocol_Test_Core::~PProtocol_Test_Core() = default;

// --- Protocol ------------------------------------------------------------------------------

void PProtocol_Test_Core::deleteProtocolPort(Plugin_Protocol_PortIn* port)
{
    delete port;
}

// Logs an error on a mismatch, so callers compare the name first; otherwise every unrelated signal
// offered to the core would be reported.
bool PProtocol_Test_Core::isOfType(DataItem* signal, const char* typeName)
{
    if (signal->typeId == getDataTypeId(QString::fromLatin1(typeName)))
        return true;
    log(QvLog_Interface::Type_error, QStringLiteral("Test protocol: signal '%1' is of type '%2', expected '%3'")
                                         .arg(signal->name, signal->getObjectType(), QString::fromLatin1(typeName)));
    return false;
}

bool PProtocol_Test_Core::connectEncoderInput(DataItem* signal)
{
    if (signal->name != valueSignal || !isOfType(signal, "uint16"))
        return false;
    Signal_PortIn* port = addEncoderInputPort(signal);
    if (!port)
        return false;
    // A port that already has a protocol port keeps it; only a bare one gets a new one, which
    // deleteProtocolPort later destroys.
    if (!port->getProtocolPort())
        port->setProtocolPort(new PProtocol_Test_PortIn(this, port));
    // Remembered only once the port is complete, so a failed connection leaves the earlier value
    // alone.
    valueInput = port;
    return true;
}

bool PProtocol_Test_Core::connectEncoderOutput(DataItem* signal)
{
    if (signal->name != encoderOutput || !isOfType(signal, "char"))
        return false;
    return setEncoderOutputPort(signal);
}

bool PProtocol_Test_Core::connectDecoderInput(DataItem* signal)
{
    if (signal->name != decoderInput || !isOfType(signal, "char"))
        return false;
    return setDecoderInputPort(signal);
}

bool PProtocol_Test_Core::connectDecoderOutput(DataItem* signal)
{
    // The type of the value signal was reported by connectEncoderInput.
    if (signal->name == valueSignal && signal->typeId == getDataTypeId(QStringLiteral("uint16"))) {
        // A failed attempt stores null, and decode then sends value lines to the default output.
        valueOutput = addDecoderOutputPort(signal);
        return valueOutput != nullptr;
    }
    if (signal->name == decoderDefaultOutput && isOfType(signal, "char"))
        return setDecoderDefaultOutputPort(signal);
    return false;
}

Signal_PortIn* PProtocol_Test_Core::getInputPort(DataItem* signal)
{
    // Null comes back for a null signal, before the input is connected, and for any signal other
    // than the connected one.
    return signal && valueInput && valueInput->getSignal() == signal ? valueInput : nullptr;
}

void PProtocol_Test_Core::removeEncoderInputPort(Signal_PortIn* port)
{
    // The comparison matters: removing some other port must not forget the current one.
    if (port == valueInput)
        valueInput = nullptr;
}

void PProtocol_Test_Core::removeDecoderOutputPort(Signal_PortOut* port)
{
    // Without this, decode would go on writing through a port that has been removed.
    if (port == valueOutput)
        valueOutput = nullptr;
}

void PProtocol_Test_Core::decode(QByteArray& bytes)
{
    // Input may be cut anywhere. If the value signal is called "speed", the chunks "spe" and
    // "ed=42\n" give no output on the first call and the value 42 on the second.
    pending.append(bytes);
    const QByteArray prefix = (valueSignal + QLatin1Char('=')).toUtf8();
    int end;
    // One call may complete several lines; the loop handles each and leaves the rest after the
    // last newline in pending.
    while ((end = pending.indexOf('\n')) >= 0) {
        // The newline stays on the line, so the default output receives it unchanged; for a value,
        // trimmed strips it, along with a carriage return before it.
        const QByteArray line = pending.left(end + 1);
        pending.remove(0, end + 1);
        bool ok = false;
        const quint64 value =
            line.startsWith(prefix) ? DataItem::stringToUint(QString::fromUtf8(line.mid(prefix.size()).trimmed()), &ok)
                                    : 0;
        // ok is still false when the prefix is missing, so that case, an unreadable number and a
        // missing value output all end in the branch below. For "speed", the line "speed=abc" is
        // passed on whole.
        if (ok && valueOutput) {
            Signal_Data data;
            valueOutput->toSignalData(value, data);
            valueOutput->setValue(data);
        } else {
            writeToDecoderDefaultOutput(line);
        }
    }
}

QString PProtocol_Test_Core::getProtocolName()
{
    return QStringLiteral("Test");
}

void PProtocol_Test_Core::executeAfterConfigurationLoad()
{
    // The count lets a test see how often this hook was called.
    countCall(this, "afterLoadCalls");
}

void PProtocol_Test_Core::executeBeforeConfigurationClose()
{
    countCall(this, "beforeCloseCalls");
}

// --- Tree item -------------------------------------------------------------------------------

AbstractTreeItem* PProtocol_Test_Core::createInstance()
{
    // The copy shares plugin and engine but starts with the default signal names and no ports.
    return new PProtocol_Test_Core(getPlugin(), getEngine());
}

// Nothing happens here; signals are taken one at a time in the connect methods above.
void PProtocol_Test_Core::connectToAll()
{
}

void PProtocol_Test_Core::disconnectFromAll()
{
    // The engine removes the ports when the core leaves it.
}

QVariant PProtocol_Test_Core::setKavrioProperty(QString name, QVariant value)
{
    // Maps the property name to the member behind it. "plugin" and unknown names map to null and
    // change nothing.
    QString* field = name == QLatin1String("value-signal")             ? &valueSignal
                     : name == QLatin1String("encoder-output")         ? &encoderOutput
                     : name == QLatin1String("decoder-input")          ? &decoderInput
                     : name == QLatin1String("decoder-default-output") ? &decoderDefaultOutput
                                                                       : nullptr;
    // An unchanged name returns early, which spares a needless refresh of the connections and a
    // change notice.
    if (!field || *field == value.toString())
        return getKavrioProperty(name);
    *field = value.toString();
    // A new signal name takes effect at once; while the project loads, the
    // engine connects everything once the core is complete.
    if (!isImporting())
        refreshConnections();
    // Raised during an import as well, unlike the refresh above.
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PProtocol_Test_Core::getKavrioProperty(QString name) const
{
    // Has no member behind it, so the exported text is the same for each instance.
    if (name == QLatin1String("plugin"))
        return QStringLiteral("PProtocol_Test::test");
    if (name == QLatin1String("value-signal"))
        return valueSignal;
    if (name == QLatin1String("encoder-output"))
        return encoderOutput;
    if (name == QLatin1String("decoder-input"))
        return decoderInput;
    if (name == QLatin1String("decoder-default-output"))
        return decoderDefaultOutput;
    // An invalid variant marks a name this core does not know, and setKavrioProperty returns the
    // same for it.
    return QVariant();
}
