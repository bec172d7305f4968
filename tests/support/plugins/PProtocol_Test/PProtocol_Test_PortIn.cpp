/*
 * Turns numbers and get requests into UTF-8 text lines for the core's encoder output; while the
 * port has no signal, nothing is written.
 */
#include "PProtocol_Test_PortIn.h"

#include "DataItem.h"
#include "Plugin_Protocol_Core.h"

void PProtocol_Test_PortIn::setValue(quint64 value)
{
    send(QString::number(value));
}

void PProtocol_Test_PortIn::setValue(qint64 value)
{
    send(QString::number(value));
}

void PProtocol_Test_PortIn::setValue(float value)
{
    // The default format keeps six significant digits, so 1234567 is sent as 1.23457e+06.
    send(QString::number(double(value)));
}

void PProtocol_Test_PortIn::setValue(QByteArray&)
{
    // The test protocol sends numbers only.
}

void PProtocol_Test_PortIn::sendGetRequest()
{
    if (DataItem* signal = getSignal())
        getCore()->writeToEncoderOutput((signal->name + QStringLiteral("?\n")).toUtf8());
}

void PProtocol_Test_PortIn::send(const QString& text)
{
    if (DataItem* signal = getSignal())
        getCore()->writeToEncoderOutput((signal->name + QLatin1Char('=') + text + QLatin1Char('\n')).toUtf8());
}
