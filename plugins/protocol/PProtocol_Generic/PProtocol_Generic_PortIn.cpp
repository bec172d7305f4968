/*
 * Turns each kind of value into bytes that meet in writeBytes(), which fills the set template and
 * hands the line to the core. A get request bypasses that step and sends its template as stored.
 */
#include "PProtocol_Generic_PortIn.h"

#include "DataItem.h"
#include "PProtocol_Generic_Core.h"

PProtocol_Generic_PortIn::PProtocol_Generic_PortIn(PProtocol_Generic_Core* core, Signal_PortIn* port)
    : Plugin_Protocol_PortIn(core, port)
    , core(core)
{
}

PProtocol_Generic_PortIn::~PProtocol_Generic_PortIn() = default;

void PProtocol_Generic_PortIn::setValue(quint64 value)
{
    writeText(QString::number(value, 10));
}

void PProtocol_Generic_PortIn::setValue(qint64 value)
{
    writeText(QString::number(value, 10));
}

// The 'g' format drops trailing zeros, so 2.50f is sent as "2.5".
void PProtocol_Generic_PortIn::setValue(float value)
{
    writeText(QString::number(double(value), 'g', 6));
}

void PProtocol_Generic_PortIn::setValue(QByteArray& bytes)
{
    writeBytes(bytes);
}

void PProtocol_Generic_PortIn::sendGetRequest()
{
    core->writeToEncoderOutput(getTemplate);
}

void PProtocol_Generic_PortIn::writeText(const QString& text)
{
    writeBytes(text.toUtf8());
}

void PProtocol_Generic_PortIn::writeBytes(const QByteArray& value)
{
    // Without a template the value alone is the line; no eol is added here.
    if (setTemplate.isEmpty()) {
        core->writeToEncoderOutput(value);
        return;
    }
    // "{:value}" first: a "{:user-data}" that the value brings is filled too.
    QByteArray line = setTemplate;
    // Replaces every occurrence: "A={:value};" with 42 gives "A=42;".
    line.replace("{:value}", value);
    if (DataItem* signal = getSignal())
        line.replace("{:user-data}", signal->getKavrioProperty(QStringLiteral("user-data")).toByteArray());
    core->writeToEncoderOutput(line);
}
