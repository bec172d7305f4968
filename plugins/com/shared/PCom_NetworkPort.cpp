/*
 * Turns row values into checked port numbers and addresses, and gives the network kinds one path
 * for a property write: compare, apply, announce, read back. A port row passes through
 * takePortNumber and parsePortNumber, which leave its PortNumber either valid or holding the
 * refused text. Log lines go out through the kind's own report, and raw reads and writes end in
 * its byte stream methods.
 */
#include "PCom_NetworkPort.h"

#include "KavrioProperty.h"
#include "PCom_Conventions.h"

#include <QAbstractSocket>

PCom_NetworkPort::PCom_NetworkPort(Plugin_Com_Device* device, const QString& kind)
    : PCom_Port(device, kind)
    , kindName(kind)
{
    streamMode = true;
}

int PCom_NetworkPort::writeRawData(const char*, int, unsigned int)
{
    return 0;
}

int PCom_NetworkPort::writeByteStream(const char*, int, unsigned int)
{
    return 0;
}

int PCom_NetworkPort::readRawData(char*, int, unsigned int*)
{
    return 0;
}

int PCom_NetworkPort::readByteStream(char*, int, unsigned int*)
{
    return 0;
}

int PCom_NetworkPort::writeRawData(const char* data, int length)
{
    // A virtual call, so a kind that overrides writeByteStream gets raw writes handled the same
    // way.
    return writeByteStream(data, length);
}

int PCom_NetworkPort::readRawData(char* data, int maxLength)
{
    return readByteStream(data, maxLength);
}

bool PCom_NetworkPort::isIdBased()
{
    return false;
}

QHostAddress PCom_NetworkPort::parseAddress(const QString& text)
{
    // QHostAddress takes no host names; left alone "localhost" would be the
    // null address, which binds and listens on every interface.
    if (text == QLatin1String("localhost"))
        return QHostAddress(QHostAddress::LocalHost);
    QHostAddress address;
    // A failed parse gives a fresh null address, so callers can test the result with isNull.
    if (!address.setAddress(text))
        return QHostAddress();
    return address;
}

QString PCom_NetworkPort::socketErrorText(QAbstractSocket::SocketError socketError, const QString& remoteHostClosed,
                                          const QString& errorString)
{
    switch (socketError) {
    case QAbstractSocket::RemoteHostClosedError:
        return remoteHostClosed;
    case QAbstractSocket::HostNotFoundError:
        return tr("The host was not found. Please check the host name and port settings.");
    case QAbstractSocket::ConnectionRefusedError:
        return tr("The connection was refused by the peer. Make sure the server is running, and that the host name "
                  "and port settings are correct.");
    default:
        // The one case that uses errorString; the others ignore it.
        return tr("The following error occurred: %1.").arg(errorString);
    }
}

bool PCom_NetworkPort::parsePortNumber(const QVariant& value, quint16& port)
{
    bool ok = false;
    // Spaces around the number are accepted, so " 8080 " gives 8080, while "-1", "80a" and an
    // empty text fail the conversion. "65536" converts but fails the range test, which must come
    // before the narrowing to quint16: that would turn it into 0.
    const uint number = value.toString().trimmed().toUInt(&ok, 10);
    if (!ok || number > 65535)
        return false;
    port = quint16(number);
    return true;
}

KavrioProperty* PCom_NetworkPort::appendNetworkRow(const QString& name, KavrioProperty::InputType inputType,
                                                   const QString& defaultValue, bool mandatory, bool omitIfDefault,
                                                   const QString& doc, QValidator* validator)
{
    auto* property = new KavrioProperty(name, inputType, true, defaultValue, mandatory, omitIfDefault);
    property->setDoc(doc);
    property->setSupportedVersion(Version(2, 12, 0), Version(-1, 0, 0));
    if (validator)
        property->setValidator(validator);
    return appendProperty(property);
}

QVariant PCom_NetworkPort::writeProperty(const QString& name, const QVariant& value, const QString& debugName,
                                         const std::function<void()>& apply)
{
    // The comparison may convert types: a port row reading 80 equals the text "80", and the caller
    // gets its own text back. A refused text reads back as given, so writing it again stops here
    // without a second error line.
    if (getKavrioProperty(name) == value)
        return value;
    if (!debugName.isEmpty())
        report(QtDebugMsg, QStringLiteral("%1(%2)::setKavrioProperty(%3, %4) ")
                               .arg(QString::fromLatin1(metaObject()->className()), debugName, name, value.toString()));
    // The new value must be in place before the change is raised, and reading it back afterwards
    // shows what apply really stored.
    apply();
    raiseDataChanged();
    return getKavrioProperty(name);
}

bool PCom_NetworkPort::takePortNumber(const QString& name, const QVariant& value, PortNumber& port)
{
    // On failure port.number keeps its old value, so valid must be checked before the number is
    // used. After 502 and then "abc", number is still 502 but valid is false and the row reads
    // "abc".
    if (parsePortNumber(value, port.number)) {
        port.valid = true;
        // Cleared so that no earlier refusal lingers beside a valid number.
        port.refusedText.clear();
        return true;
    }
    port.valid = false;
    port.refusedText = value.toString();
    report(QtCriticalMsg, QStringLiteral("%1: invalid %2 \"%3\"")
                              .arg(QString::fromLatin1(metaObject()->className()), name, value.toString()));
    return false;
}

void PCom_NetworkPort::updatePropertiesState()
{
    // Takes the state from opened(), so call this after the socket has been made or dropped, not
    // before.
    PCom_Conventions::updatePropertiesState(*this, opened(), {QStringLiteral("plugin"), QStringLiteral("connect")});
}

QString PCom_NetworkPort::peerText(const QString& address, quint16 port)
{
    return QStringLiteral("peer %1 port %2").arg(address).arg(port);
}

void PCom_NetworkPort::reportShortWrite(int length, qint64 written) const
{
    // With length 100, a result of 60 leaves 40 missing, and -1 counts all 100 rather than 101.
    const qint64 missing = written < 0 ? length : length - written;
    report(QtCriticalMsg, QStringLiteral("%1: %2 byte could not be send")
                              .arg(QString::fromLatin1(metaObject()->className()))
                              .arg(missing));
}
