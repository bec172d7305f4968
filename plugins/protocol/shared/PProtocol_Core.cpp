/*
 * Matches char signals to the configured data paths, polls the bound ports in turn and converts
 * property values for the kinds derived from it. The constructor wires a repeating auto-get timer
 * and a single-shot answer timer to their slots. Each auto-get tick asks isIdle, then lets one
 * enabled port's handler send its request. updateAutoGetTimer has to run after the port list or
 * the interval changes, since nothing here watches them.
 */
#include "PProtocol_Core.h"

#include "AbstractTreeItemQObject.h"
#include "DataItem.h"
#include "Plugin_Protocol_PortIn.h"
#include "Signal_PortIn.h"

#include <QtDebug>

#include <cmath>
#include <limits>
#include <utility>

namespace {

const char* const pluginName = "PProtocol_Basic";

} // namespace

// Both name pointers are stored without copying the text, so they must outlive the core; string
// literals do.
PProtocol_Core::PProtocol_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine, QString identifier,
                               const char* className, const char* kindName)
    : Plugin_Protocol_Core(plugin, engine, std::move(identifier))
    , coreClassName(className)
    , coreKindName(kindName)
{
    autoGetTimer = new QTimer(this);
    // An interval of 0 stands for auto-get switched off: updateAutoGetTimer starts the timer only
    // for a positive one.
    autoGetTimer->setInterval(0);
    getTimeout.setSingleShot(true);
    connect(autoGetTimer, &QTimer::timeout, this, &PProtocol_Core::onTimer);
    connect(&getTimeout, &QTimer::timeout, this, &PProtocol_Core::onTimeout);
}

PProtocol_Core::~PProtocol_Core() = default;

// --- Protocol ------------------------------------------------------------------------------

void PProtocol_Core::deleteProtocolPort(Plugin_Protocol_PortIn* port)
{
    delete port;
}

bool PProtocol_Core::connectEncoderOutput(DataItem* signal)
{
    // A null signal or one at another path is simply not this core's, which counts as success;
    // false is kept for a signal that matches but cannot be bound.
    if (!signal || signal->getTreeItemScopePath() != dataOut)
        return true;
    if (signal->typeId == DataItem::TypeId_char)
        return setEncoderOutputPort(signal);
    qCritical().noquote() << QStringLiteral("%1::connectEncoderOutput(%2): dataOut signal type not allowed")
                                 .arg(QString::fromLatin1(coreClassName), name);
    return false;
}

bool PProtocol_Core::connectDecoderInput(DataItem* signal)
{
    if (!signal || signal->getTreeItemScopePath() != dataIn)
        return true;
    if (signal->typeId == DataItem::TypeId_char)
        return setDecoderInputPort(signal);
    qCritical().noquote() << QStringLiteral("%1::connectDecoderInput(%2): dataIn signal type not allowed")
                                 .arg(QString::fromLatin1(coreClassName), name);
    return false;
}

Signal_PortIn* PProtocol_Core::getInputPort(DataItem* signal)
{
    // qAsConst keeps the range loop from detaching a shared QList.
    for (Signal_PortIn* port : qAsConst(autoGetPorts))
        if (port->getSignal() == signal)
            return port;
    return nullptr;
}

QString PProtocol_Core::getProtocolName()
{
    return name;
}

bool PProtocol_Core::isIdle()
{
    // A kind that waits for answers overrides this; while it returns false, onTimer skips the tick
    // and leaves the cursor where it is.
    return true;
}

// --- Tree item -------------------------------------------------------------------------------

bool PProtocol_Core::hasTreeItemChilds() const
{
    return getTreeItemChildCount() > 0;
}

bool PProtocol_Core::containsTreeItemChild(AbstractTreeItem* child) const
{
    return indexOfTreeItemChild(child) >= 0;
}

QString PProtocol_Core::getDocPath() const
{
    return QStringLiteral(":/%1/%2").arg(QString::fromLatin1(pluginName), QString::fromLatin1(coreKindName));
}

void PProtocol_Core::unconfigureTreeItem(AbstractTreeItem*)
{
}

void PProtocol_Core::connectToAll()
{
    connectAllPorts();
}

void PProtocol_Core::disconnectFromAll()
{
    // Emitted before the disconnect below, which would otherwise cut off the listeners first. That
    // disconnect removes only connections from this object's own signals, so the timers stay wired
    // to their slots.
    emit stopEditProperty(this);
    disconnectAllPorts();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

// --- Auto-get --------------------------------------------------------------------------------

void PProtocol_Core::updateAutoGetTimer()
{
    // A running timer is left to tick on: restarting it with every new
    // binding would put the next request off.
    if (autoGetPorts.isEmpty())
        autoGetTimer->stop();
    else if (autoGetTimer->interval() > 0 && !autoGetTimer->isActive())
        autoGetTimer->start();
}

// Does nothing unless a kind overrides it; the connection made in the constructor calls the
// override through virtual dispatch.
void PProtocol_Core::onTimeout()
{
}

void PProtocol_Core::onTimer()
{
    if (autoGetPorts.isEmpty() || !isIdle())
        return;
    const int count = autoGetPorts.size();
    // The list may have shrunk since the last tick, leaving the cursor past its end.
    if (autoGetCursor >= count)
        autoGetCursor = 0;
    for (int step = 0; step < count; ++step) {
        // Visits each port at most once, wrapping at the end: with 3 ports and the cursor at 2 the
        // order is 2, 0, 1.
        const int index = (autoGetCursor + step) % count;
        Signal_PortIn* port = autoGetPorts.at(index);
        if (!port->autoGetEnabled)
            continue;
        // Moved on before the request, and even when the port has no handler, so such a port costs
        // one tick but cannot hold up the others.
        autoGetCursor = (index + 1) % count;
        if (Plugin_Protocol_PortIn* handler = port->getProtocolPort())
            handler->sendGetRequest();
        return;
    }
}

// --- What the kinds use ----------------------------------------------------------------------

KavrioProperty* PProtocol_Core::makeProperty(const char* name, KavrioProperty::InputType input,
                                             const QString& initial, bool required, const QString& doc)
{
    auto* property = new KavrioProperty(QString::fromLatin1(name), input, true, initial, required, true);
    property->setDoc(doc);
    return property;
}

int PProtocol_Core::secondsToMilliseconds(double seconds, bool round)
{
    const double milliseconds = seconds * 1000.0;
    // NaN compares false with everything, so it needs its own test to keep it from reaching the
    // conversions below.
    if (std::isnan(milliseconds) || milliseconds <= 0.0)
        return 0;
    // Converting a double beyond int's range is undefined, hence the cap first.
    if (milliseconds >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    // 0.0016 s is 1.6 ms: 2 when rounded, 1 when truncated. Anything under half a millisecond
    // becomes 0 either way.
    return round ? int(std::lround(milliseconds)) : int(milliseconds);
}

QString PProtocol_Core::getPluginText() const
{
    return QStringLiteral("%1::%2").arg(QString::fromLatin1(pluginName), QString::fromLatin1(coreKindName));
}

void PProtocol_Core::forwardEditProperty(AbstractTreeItemQObject* child)
{
    // Signal is connected to signal, and UniqueConnection makes a repeated call for the same child
    // harmless: each edit is still forwarded once.
    connect(child, &AbstractTreeItemQObject::startEditProperty, this, &AbstractTreeItemQObject::startEditProperty,
            Qt::UniqueConnection);
    connect(child, &AbstractTreeItemQObject::stopEditProperty, this, &AbstractTreeItemQObject::stopEditProperty,
            Qt::UniqueConnection);
}
