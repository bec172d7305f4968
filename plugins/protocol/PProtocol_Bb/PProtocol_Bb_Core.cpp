/*
 * Runs one link engine on a byte-stream pair for the benefit of several targets. Incoming bytes
 * are only stored by decode(); onProcessTimer() then does the work in a fixed order: the targets'
 * send queues, one link step, the bytes that step left for data-out, and finished messages to the
 * output signals. Signals are bound by path: a target takes the signal whose scope path equals its
 * configured text and lets go of it once the engine has no port for it. The tick stops its own
 * timer when no work is left, so code that gives the link new work has to call wakeProcess().
 */
#include "PProtocol_Bb_Core.h"

#include "Fifo.h"
#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "PProtocol_Bb_PortIn.h"
#include "PProtocol_Bb_PortInBitfieldSendParentValue.h"
#include "PProtocol_Bb_Target.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QDomElement>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QtDebug>

#include <cstdint>

namespace {

// Used for both the initial text of the timeout row and the link itself, so that the two agree
// before the property is first set.
const int defaultTimeoutMs = 2000;

// The link's time-out from the property text: what is no number or below 0
// counts as 0.
std::int64_t timeoutFrom(const QVariant& value)
{
    bool isNumber = false;
    const qlonglong milliseconds = value.toLongLong(&isNumber);
    return isNumber && milliseconds > 0 ? std::int64_t(milliseconds) : 0;
}

} // namespace

PProtocol_Bb_Core::PProtocol_Bb_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine)
    : PProtocol_Core(plugin, engine, QStringLiteral("protocol-core-bb"), "PProtocol_Bb_Core", "bb")
{
    // The kind came with file format 2.17: its rows are unknown before.
    const auto makeProperty = [](const char* name, KavrioProperty::InputType input, const QString& initial,
                                 bool required, const QString& doc) {
        // The qualification is needed: a plain makeProperty would name the lambda being defined
        // here, not the function of the base class.
        KavrioProperty* property = PProtocol_Core::makeProperty(name, input, initial, required, doc);
        property->setSupportedVersion(Version(2, 17, 0), Version(-1, 0, 0));
        return property;
    };

    // The link comes before the rows: the timeout set further down is stored in it, and
    // getKavrioProperty() reads that row's value back from it.
    BbLink_init(&link, 0);

    auto* nameProperty = makeProperty("name", KavrioProperty::InputType_lineEdit, QString(), true,
                                      QStringLiteral("Name used to identify the protocol within the configuration"));
    nameProperty->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_nameWithDash));
    appendProperty(nameProperty);

    auto* pluginProperty =
        makeProperty("plugin", KavrioProperty::InputType_lineEdit, QString(), false, QStringLiteral("Plugin name"));
    // Read only, in keeping with setKavrioProperty(), which has no branch for this row; its text
    // comes from getPluginText().
    pluginProperty->setWritable(false);
    appendProperty(pluginProperty);

    const struct
    {
        const char* name;
        const char* doc;
    } streamRows[] = {
        {"data-in", "Path of the signal for the incomming BB protocol frames"},
        {"data-out", "Path of the signal for the outgoing BB protocol frames"},
    };
    for (const auto& row : streamRows) {
        auto* property =
            makeProperty(row.name, KavrioProperty::InputType_lineEdit, QString(), true, QString::fromLatin1(row.doc));
        property->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_dottedPath));
        appendProperty(property);
    }

    auto* timeout = makeProperty("timeout", KavrioProperty::InputType_lineEdit, QString::number(defaultTimeoutMs), true,
                                 QStringLiteral("Timeout in ms after which the frames are dropped if not send"));
    timeout->setValidator(new QIntValidator(0, 60000));
    appendProperty(timeout);
    BbLink_setTimeout(&link, defaultTimeoutMs);

    auto* autoGetProperty =
        makeProperty("auto-get", KavrioProperty::InputType_comboBox, QStringLiteral("false"), true, QString());
    autoGetProperty->setOptions(QStringList{QStringLiteral("enabled"), QStringLiteral("disabled")});
    appendProperty(autoGetProperty);
    autoGet = false;

    auto* interval = makeProperty(
        "auto-get-interval", KavrioProperty::InputType_lineEdit, QStringLiteral("10e-3"), true,
        QStringLiteral("Interval in second to request signal data for the auto get feature. Use 0 to disable."));
    interval->setValidator(new QDoubleValidator(0.0, 3600.0, 3));
    appendProperty(interval);

    appendProperty(makeProperty("get-timeout", KavrioProperty::InputType_lineEdit, QStringLiteral("100e-3"), true, QString()));

    // Auto-get serves no purpose on this link (the ports' get request does
    // nothing): its rows are kept out of the property box and the file.
    setKavrioPropertyEnable(QStringLiteral("auto-get"), false);
    setKavrioPropertyEnable(QStringLiteral("auto-get-interval"), false);
    setKavrioPropertyEnable(QStringLiteral("get-timeout"), false);

    // The construction-time intervals are the row texts read as whole
    // numbers of milliseconds, without scaling: 0 for both.
    autoGetTimer->setInterval(0);
    getTimeout.setInterval(0);

    // The timer is a child of this object and is deleted with it. It starts out running, and the
    // first tick that finds nothing to do stops it.
    processTimer = new QTimer(this);
    processTimer->setInterval(1);
    connect(processTimer, &QTimer::timeout, this, &PProtocol_Bb_Core::onProcessTimer);
    processTimer->start();

    // Templates are not in the targets list, so no tick touches them. The core owns them and
    // deletes them in its destructor.
    childTemplates.append(new PProtocol_Bb_Target());
    registerChilds(childTemplates);
}

PProtocol_Bb_Core::~PProtocol_Bb_Core()
{
    // The order matters. The timers stop first, so that no tick walks the targets while they go.
    // The children go before BbLink_destroy(), because a registered target takes its client off
    // the link in its own destructor and needs the link for that.
    autoGetTimer->stop();
    processTimer->stop();
    deleteTreeItemChilds();
    disconnectRecursive();
    BbLink_destroy(&link);
    qDeleteAll(childTemplates);
    childTemplates.clear();
}

// --- Protocol ------------------------------------------------------------------------------

bool PProtocol_Bb_Core::connectEncoderInput(DataItem* signal)
{
    // Nothing to bind counts as success: PProtocol_Bb_Target::connectToAll() passes a null signal
    // for a side that is not bound.
    if (!signal)
        return true;
    bool result = true;
    const QString path = signal->getTreeItemScopePath();
    // The loop does not end at the first match, since several targets may name the same path. A
    // port that cannot be made turns the result false, but the remaining targets are still tried.
    for (PProtocol_Bb_Target* target : qAsConst(targets)) {
        if (target->getSignalInPath() != path)
            continue;
        qInfo().noquote() << QStringLiteral("[2]Connecting encoder to %1").arg(path);
        Signal_PortIn* port = addEncoderInputPort(signal);
        if (!port) {
            log(QvLog_Interface::Type_warning, QStringLiteral("PProtocol_Bb_Core::connectEncoderInput(%1): Port not created %2")
                                                   .arg(getProtocolName(), signal->name));
            result = false;
            continue;
        }
        target->setInputSignal(signal);
        // A port that already has a handler keeps it, so binding the same signal again does not
        // replace the handler or the target it sends to.
        if (!port->getProtocolPort())
            port->setProtocolPort(createPortIn(port, target->isSendParentValue(), target));
        if (!encoderPorts.contains(port))
            encoderPorts.append(port);
        // The port joins the auto-get list only if getInputPort() finds nothing for the signal.
        // Otherwise a warning is logged, but the target stays bound for sending and the result is
        // not changed.
        if (!getInputPort(signal)) {
            autoGetPorts.append(port);
            port->autoGetEnabled = autoGet;
        } else {
            log(QvLog_Interface::Type_warning, QStringLiteral("PProtocol_Bb_Core::connectEncoderInput(%1): signal already used %2")
                                                   .arg(getProtocolName(), signal->name));
        }
    }
    updateAutoGetTimer();
    return result;
}

bool PProtocol_Bb_Core::connectDecoderOutput(DataItem* signal)
{
    if (!signal)
        return true;
    bool result = true;
    const QString path = signal->getTreeItemScopePath();
    for (PProtocol_Bb_Target* target : qAsConst(targets)) {
        if (target->getSignalOutPath() != path)
            continue;
        qInfo().noquote() << QStringLiteral("[2]Connecting decoder output to %1").arg(path);
        // The target gets the signal only once the port exists, because delivery looks up the port
        // of that signal and writes through it.
        if (addDecoderOutputPort(signal))
            target->setOutputSignal(signal);
        else
            result = false;
    }
    // A message held for a target that had no output can go now.
    wakeProcess();
    return result;
}

void PProtocol_Bb_Core::removeEncoderInputPort(Signal_PortIn* port)
{
    // Both lists hold plain pointers, so the port has to leave them here or later passes would use
    // one the engine has given up.
    encoderPorts.removeAll(port);
    autoGetPorts.removeAll(port);
    updateAutoGetTimer();
    // The engine has already taken the port out of its list (and off its
    // signal): a target whose input signal has no encoder port left is
    // unbound.
    for (PProtocol_Bb_Target* target : qAsConst(targets))
        if (target->getInputSignal() && !getEncoderInputPort(target->getInputSignal()))
            target->setInputSignal(nullptr);
}

// The port itself is not looked at. Each bound target's signal is looked up again, which gives the
// right answer only when the engine has already let go of the port.
void PProtocol_Bb_Core::removeDecoderOutputPort(Signal_PortOut*)
{
    for (PProtocol_Bb_Target* target : qAsConst(targets))
        if (target->getOutputSignal() && !getDecoderOutputPort(target->getOutputSignal()))
            target->setOutputSignal(nullptr);
}

void PProtocol_Bb_Core::decode(QByteArray& bytes)
{
    // Nothing is parsed in the caller's context: the bytes wait in the ring for the link step of
    // the next tick. A link without a ring drops them.
    if (link.receiveFifo)
        link.receiveFifo->write(bytes.constData(), bytes.size(), 0);
    wakeProcess();
}

Plugin_Protocol_PortIn* PProtocol_Bb_Core::createPortIn(Signal_PortIn* port, bool sendParentValue,
                                                        PProtocol_Bb_Target* target)
{
    DataItem* signal = port ? port->getSignal() : nullptr;
    // All three conditions must hold. With the flag set on a signal that is no bitfield, or on a
    // port without a signal, the plain handler is made.
    if (sendParentValue && signal && signal->typeId == DataItem::TypeId_bitfield)
        return new PProtocol_Bb_PortInBitfieldSendParentValue(this, target, port);
    return new PProtocol_Bb_PortIn(this, target, port);
}

// --- Timers ------------------------------------------------------------------------------------

void PProtocol_Bb_Core::onProcessTimer()
{
    // The queues come before the link step, so that a message started here is already waiting when
    // that step runs.
    for (PProtocol_Bb_Target* target : qAsConst(targets))
        target->processSendQueue();
    BbLink_process(&link);
    // All bytes held at this moment leave as one block: with 30 in the ring, one array of 30 bytes
    // is written. With none, data-out is not touched.
    if (const int held = link.sendFifo ? link.sendFifo->getCount() : 0) {
        QByteArray bytes(held, Qt::Uninitialized);
        link.sendFifo->read(bytes.data(), held, 0);
        writeToEncoderOutput(bytes);
    }
    // Delivery runs for every target, even after a filled queue was found; only the queue check is
    // cut short.
    bool queued = false;
    for (PProtocol_Bb_Target* target : qAsConst(targets)) {
        target->deliverMessage();
        queued = queued || target->queueSize() > 0;
    }
    // Both conditions are needed. The queues belong to the targets, so the link can be idle while
    // a value still waits, and its deadline is checked only by a tick.
    if (!queued && BbLink_isIdle(&link))
        processTimer->stop();
}

void PProtocol_Bb_Core::wakeProcess()
{
    // The pointer is null until the constructor has made the timer. A running timer is left alone
    // because QTimer::start() would begin its interval anew, and frequent calls could keep putting
    // the tick off.
    if (processTimer && !processTimer->isActive())
        processTimer->start();
}

// --- Tree item -------------------------------------------------------------------------------

QVariant PProtocol_Bb_Core::setKavrioProperty(QString propertyName, QVariant value)
{
    // An unchanged value ends here, without rewiring and without a change notice.
    if (getKavrioProperty(propertyName) == value)
        return value;
    bool rewire = false;
    if (propertyName == QLatin1String("name")) {
        name = value.toString();
    } else if (propertyName == QLatin1String("data-in")) {
        dataIn = value.toString();
        rewire = true;
    } else if (propertyName == QLatin1String("data-out")) {
        dataOut = value.toString();
        rewire = true;
    } else if (propertyName == QLatin1String("timeout")) {
        BbLink_setTimeout(&link, timeoutFrom(value));
    } else if (propertyName == QLatin1String("auto-get")) {
        autoGet = value.toString() == QLatin1String("enabled");
        rewire = true;
    } else if (propertyName == QLatin1String("auto-get-interval")) {
        autoGetTimer->setInterval(secondsToMilliseconds(value.toDouble(), true));
    } else if (propertyName == QLatin1String("get-timeout")) {
        getTimeout.setInterval(secondsToMilliseconds(value.toDouble(), false));
    }
    // Rows set during an import do not rebuild the connections one by one.
    if (rewire && !isImporting())
        refreshConnections();
    raiseDataChanged();
    // The stored value is read back, which may differ from the one passed in: a timeout of -5
    // comes back as 0.
    return getKavrioProperty(propertyName);
}

QVariant PProtocol_Bb_Core::getKavrioProperty(QString propertyName) const
{
    if (propertyName == QLatin1String("name"))
        return name;
    if (propertyName == QLatin1String("data-in"))
        return dataIn;
    if (propertyName == QLatin1String("data-out"))
        return dataOut;
    if (propertyName == QLatin1String("plugin"))
        return getPluginText();
    // Taken from the link itself, so there is no second copy to keep in step.
    if (propertyName == QLatin1String("timeout"))
        return qlonglong(link.timeout);
    if (propertyName == QLatin1String("auto-get"))
        return autoGet ? QStringLiteral("enabled") : QStringLiteral("disabled");
    // The timer counts milliseconds while the row is in seconds: an interval of 10 reads as 0.01.
    if (propertyName == QLatin1String("auto-get-interval"))
        return autoGetTimer->interval() * 0.001;
    if (propertyName == QLatin1String("get-timeout"))
        return getTimeout.interval() * 0.001;
    return QVariant();
}

int PProtocol_Bb_Core::getTreeItemChildCount() const
{
    return targets.size();
}

AbstractTreeItem* PProtocol_Bb_Core::getTreeItemChildAt(int index) const
{
    return targets.childAt(index);
}

int PProtocol_Bb_Core::indexOfTreeItemChild(AbstractTreeItem* child) const
{
    return targets.indexOfChild(child);
}

void PProtocol_Bb_Core::deleteTreeItem(AbstractTreeItem* item) const
{
    // An item of another type casts to null, and deleting null does nothing.
    delete dynamic_cast<PProtocol_Bb_Target*>(item);
}

AbstractTreeItem* PProtocol_Bb_Core::createTreeItem(QDomNode node)
{
    // A node that is no element has an empty tag name and is refused like an unknown tag. The new
    // target has no core yet and so is not on the link; configureTreeItem() sets that up.
    const QString tag = node.toElement().tagName();
    if (tag == QLatin1String("target"))
        return new PProtocol_Bb_Target();
    qCritical().noquote() << QStringLiteral("PProtocol_Bb_Target: '%1' unknown.").arg(tag);
    return nullptr;
}

AbstractTreeItem* PProtocol_Bb_Core::createInstance()
{
    // The new core shares the plugin and the engine but starts with default rows; the settings of
    // this one are not copied.
    return new PProtocol_Bb_Core(getPlugin(), getEngine());
}

QString PProtocol_Bb_Core::getChildPropertyDoc(const Version& version)
{
    // A temporary target serves only as the source of the row texts. It gets no core, so it does
    // not register with a link.
    PProtocol_Bb_Target target;
    return target.getPropertyDoc(version, QStringLiteral("Target object"));
}

void PProtocol_Bb_Core::configureTreeItem(AbstractTreeItem* item)
{
    // Here a target joins the link, since setCore() registers its client. Items of another type
    // are passed over.
    auto* target = dynamic_cast<PProtocol_Bb_Target*>(item);
    if (!target)
        return;
    forwardEditProperty(target);
    target->setCore(this);
}

bool PProtocol_Bb_Core::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    return targets.insertChild(index, child, this);
}

void PProtocol_Bb_Core::removeOneTreeItemChild(AbstractTreeItem* child)
{
    targets.removeChild(child);
}
