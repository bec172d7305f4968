/*
 * Translates between signals and a line-based text protocol that configured targets describe.
 * Outbound, connectEncoderInput finds the targets whose filter selects a signal and stores their
 * expanded send texts in the handler of the signal's port. Inbound, decode feeds the line
 * assembler, which reports back through lineReceived and undecoded; a line is tried against the
 * receive expressions of the targets' data until one writes a value to an output port. Both
 * directions share the target list, and the targets hold plain pointers to ports, so a port has to
 * be taken out through the remove methods before it goes away.
 */
#include "PProtocol_Generic_Core.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "PProtocol_Generic_Core_ExportFilter.h"
#include "PProtocol_Generic_PortIn.h"
#include "PProtocol_Generic_PortInBitfieldSendParentValue.h"
#include "PProtocol_Generic_Target.h"
#include "PProtocol_Generic_TargetData.h"
#include "PProtocol_Generic_TargetGet.h"
#include "PProtocol_Generic_TargetSet.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QDomElement>
#include <QDoubleValidator>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QtDebug>


namespace {

// Goes into the description of the "plugin" property, where it reads "PProtocol_Basic::generic"
// together with kindName.
const char* const pluginName = "PProtocol_Basic";
const char* const className = "PProtocol_Generic_Core";
const char* const kindName = "generic";

// Replacements one template expansion may make. A property value that holds
// its own key ("{.title}" in "title") would otherwise expand for ever.
constexpr int maxTemplateReplacements = 100;

// noquote keeps Qt from quoting and escaping the text, so templates and paths appear in the log as
// they were written.
void critical(const QString& text)
{
    qCritical().noquote() << text;
}

void warning(const QString& text)
{
    qWarning().noquote() << text;
}

void information(const QString& text)
{
    qInfo().noquote() << text;
}

} // namespace

PProtocol_Generic_Core::PProtocol_Generic_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine)
    : PProtocol_Core(plugin, engine, QStringLiteral("protocol-core-generic"), className, kindName)
{
    setUp();
}

// Lets the caller choose the identifier and switches validateTargetData off; the other constructor
// does not touch that flag.
PProtocol_Generic_Core::PProtocol_Generic_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine,
                                               QString identifier)
    : PProtocol_Core(plugin, engine, std::move(identifier), className, kindName)
    , validateTargetData(false)
{
    setUp();
}

// Common part of both constructors. The properties made here only describe names, defaults and
// validators; the values live in members that setKavrioProperty and getKavrioProperty reach by
// name. A new writable property therefore needs a branch in both of them as well. Since this runs
// during construction, virtual calls made from here do not reach overrides of a derived class.
void PProtocol_Generic_Core::setUp()
{
    lines.setEol(QByteArray());
    lines.setStartKey(QByteArray());
    lines.clear();

    // 1000 ms is the "1" second given below as the default of "get-timeout"; the two have to be
    // changed together.
    getTimeout.setInterval(1000);

    auto* nameProperty = makeProperty("name", KavrioProperty::InputType_lineEdit, QString(), true,
                                      QStringLiteral("Name used to identify the protocol within the configuration"));
    nameProperty->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_nameWithDash));
    appendProperty(nameProperty);

    auto* pluginProperty =
        makeProperty("plugin", KavrioProperty::InputType_lineEdit, QString(), false,
                     QStringLiteral("Name of the plugin that provide this protocol feature (%1::%2)")
                         .arg(QString::fromLatin1(pluginName), QString::fromLatin1(kindName)));
    // The text is computed by getPluginText on each read, and setKavrioProperty has no branch for
    // it.
    pluginProperty->setWritable(false);
    appendProperty(pluginProperty);

    auto* interval =
        makeProperty("auto-get-interval", KavrioProperty::InputType_lineEdit, QStringLiteral("0"), false,
                     QStringLiteral("Interval in second to request signal data for the auto get feature. Use 0 to disable."));
    // Three decimals match the timer's resolution: the smallest step, 0.001 s, is 1 ms.
    interval->setValidator(new QDoubleValidator(0.0, 3600.0, 3));
    appendProperty(interval);

    appendProperty(makeProperty("get-timeout", KavrioProperty::InputType_lineEdit, QStringLiteral("1"), false, QString()));

    auto* autoGet = makeProperty(
        "auto-get-default", KavrioProperty::InputType_comboBox, QStringLiteral("enabled"), false,
        QStringLiteral("Default value of the auto-get feature for the connected signals<ul><li>%1: signal auto-get is "
                       "enabled per default</li><li>%2: signal auto-get is disabled per default</li></ul>")
            .arg(QStringLiteral("enabled"), QStringLiteral("disabled")));
    autoGet->setOptions(QStringList{QStringLiteral("enabled"), QStringLiteral("disabled")});
    appendProperty(autoGet);

    auto* eol = makeProperty("eol", KavrioProperty::InputType_lineEdit, QString(), false,
                             QStringLiteral("String used to detect the end of a command send by the ECU. It must at least "
                                            "be one character. Use '\\r' for carriage return."));
    // At least one character has to be given here, whereas the expression of "start-key" also
    // accepts an empty text.
    eol->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^.+$"))));
    appendProperty(eol);

    auto* startKey = makeProperty("start-key", KavrioProperty::InputType_lineEdit, QString(), false,
                                  QStringLiteral("String used to detect the start of a command send by the ECU. It can be "
                                                 "one or more characters."));
    startKey->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^.*$"))));
    appendProperty(startKey);

    // The signal paths share input type and path validator and differ only in these columns;
    // "default-receive" is the one that may stay empty.
    const struct
    {
        const char* name;
        bool required;
        const char* doc;
    } signalRows[] = {
        {"default-receive", false,
         "Name of the signal to which the data stream is send when the commands can not be decoded by the protocol"},
        {"data-in", true, "Name of the signal transporting the data stream comming from the ECU"},
        {"data-out", true, "Name of the signal transporting the data stream going to the ECU"},
    };
    for (const auto& row : signalRows) {
        auto* property = makeProperty(row.name, KavrioProperty::InputType_signalSelection, QString(), row.required,
                                      QString::fromLatin1(row.doc));
        property->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_dottedPath));
        appendProperty(property);
    }

    // This target never joins the real target list. It is there so that getChildPropertyDoc, which
    // calls first(), has an object to ask, and so the list must not be empty.
    childTemplates.append(new PProtocol_Generic_Target());
    registerChilds(childTemplates);
}

// The timers stop first, so that no tick can meet ports or targets that are being torn down. The
// children are deleted here and not left to a base destructor, because by then the target list is
// gone and virtual calls no longer reach this class.
PProtocol_Generic_Core::~PProtocol_Generic_Core()
{
    autoGetTimer->stop();
    getTimeout.stop();
    deleteTreeItemChilds();
    disconnectRecursive();
    qDeleteAll(childTemplates);
    childTemplates.clear();
}

// --- Protocol ------------------------------------------------------------------------------

bool PProtocol_Generic_Core::connectEncoderInput(DataItem* signal)
{
    // No signal means nothing to wire, which counts as success. For a real signal the result is
    // true only if at least one target selected it and no selected target failed to get a port;
    // the "already used" warnings below do not make it false.
    if (!signal)
        return true;
    bool matched = false;
    bool failed = false;
    const QString protocolName = getProtocolName();
    for (PProtocol_Generic_Target* target : qAsConst(targets)) {
        if (!isNameMatching(signal, target->getApplyTo()))
            continue;
        matched = true;
        PProtocol_Generic_TargetSet* setChild = target->getSet();
        PProtocol_Generic_TargetGet* getChild = target->getGet();
        if (setChild)
            information(QStringLiteral("[2]Load protocol properties for target apply-to='%1' / set: send='%2'")
                            .arg(target->getApplyTo(), setChild->getSend()));
        if (getChild)
            information(QStringLiteral("[2]Load protocol properties for target apply-to='%1' / get: send='%2'")
                            .arg(target->getApplyTo(), getChild->getSend()));

        Signal_PortIn* port = addEncoderInputPort(signal);
        if (!port) {
            warning(QStringLiteral("PProtocol_Generic_Core::connectEncoderInput(%1): Port not created %2")
                        .arg(protocolName, signal->name));
            failed = true;
            continue;
        }
        // Several targets may select the same signal. A handler that is already in place is kept,
        // so the target that first causes one to be created decides, through its send-parent-value
        // flag, which kind it is.
        if (!port->getProtocolPort())
            port->setProtocolPort(createPortIn(port, setChild && setChild->isSendParentValue()));
        // A handler of another class cannot hold the templates. The target still notes the port
        // before the loop moves on.
        auto* handler = dynamic_cast<PProtocol_Generic_PortIn*>(port->getProtocolPort());
        if (!target->getInputPorts().contains(port))
            target->getInputPorts().append(port);
        if (!handler)
            continue;

        if (setChild) {
            // An empty template marks the slot as free: the first target with a "set" fills it,
            // and a later one only causes the warning.
            if (handler->getSetTemplate().isEmpty()) {
                QByteArray send = setChild->getSend().toUtf8();
                // The conversion comes before the keys are expanded, so it touches the configured
                // text only and not what signal properties put into it.
                replaceEndOfLineChar(send);
                QString text = QString::fromUtf8(send);
                handler->setSetTemplate(expandTemplate(signal, text));
                information(QStringLiteral("[2]Encoder template: %1").arg(QString::fromUtf8(handler->getSetTemplate())));
            } else {
                warning(QStringLiteral("PProtocol_Generic_Core::connectEncoderInput(%1): signal already used %2 for 'set'")
                            .arg(protocolName, signal->name));
            }
        }
        if (getChild) {
            if (handler->getGetTemplate().isEmpty() && !getInputPort(signal)) {
                // updateAutoGetTimer works after this list has been filled; removeEncoderInputPort
                // takes the port out again.
                autoGetPorts.append(port);
                QByteArray send = getChild->getSend().toUtf8();
                replaceEndOfLineChar(send);
                QString text = QString::fromUtf8(send);
                QByteArray request = expandTemplate(signal, text);
                // The key "{:user-data}" has a colon and no dot, so expandTemplate leaves it alone
                // and it is filled in here. Because this happens afterwards, keys inside the user
                // data are not expanded.
                request.replace("{:user-data}", signal->getKavrioProperty(QStringLiteral("user-data")).toByteArray());
                handler->setGetTemplate(request);
                information(QStringLiteral("[2]Encoder get template: %1").arg(QString::fromUtf8(request)));
                // The default is copied at wiring time. That is why a change of "auto-get-default"
                // has to refresh the connections.
                port->autoGetEnabled = autoGetDefault;
            } else {
                warning(QStringLiteral("PProtocol_Generic_Core::connectEncoderInput(%1): signal already used %2 for ")
                            .arg(protocolName, signal->name));
            }
        }
    }
    // Done once after the loop, when the ports of all matching targets are in the list.
    updateAutoGetTimer();
    return matched && !failed;
}

bool PProtocol_Generic_Core::connectDecoderOutput(DataItem* signal)
{
    // As with the encoder, a null signal is a success. Otherwise the result needs at least one use
    // of the signal, as default output or through a target, and no failure on the way.
    if (!signal)
        return true;
    bool wired = false;
    bool failed = false;
    // The path has to be equal to the configured one; no filter or expression applies here. The
    // default output takes raw received bytes, hence the demand for a char signal. The same signal
    // may still be claimed by a target below.
    if (!defaultReceive.isEmpty() && signal->getTreeItemScopePath() == defaultReceive) {
        wired = true;
        if (signal->typeId == DataItem::TypeId_char) {
            if (!setDecoderDefaultOutputPort(signal))
                failed = true;
        } else {
            critical(QStringLiteral(
                         "PProtocol_Generic_Core::connectDecoderOutout(%1): defaultOutput signal not found or type not allowed")
                         .arg(name));
            failed = true;
        }
    }
    for (PProtocol_Generic_Target* target : qAsConst(targets)) {
        if (target->getData().isEmpty() || !isNameMatching(signal, target->getApplyTo()))
            continue;
        // A signal belongs to the first target that creates its output port. Later targets are
        // skipped with a warning and do not change the result.
        if (getDecoderOutputPort(signal)) {
            warning(QStringLiteral("PProtocol_Generic_Core::connectDecoderOutout(%1): signal already used %2")
                        .arg(getProtocolName(), signal->name));
            continue;
        }
        bool added = false;
        for (PProtocol_Generic_TargetData* data : target->getData()) {
            information(QStringLiteral("[2]Load protocol properties for target apply-to='%1' / data: receive='%2', "
                                       "var='%3', signal='%4', set='%5'")
                            .arg(target->getApplyTo(), data->getReceive(), data->getVar(), data->getSignal(),
                                 data->getSet()));
            // Data without a "set" text does not ask for an output port.
            if (data->getSet().isEmpty())
                continue;
            if (added) {
                critical(QStringLiteral("Set already defined"));
                continue;
            }
            // Marked before the port is requested, so a failed request is not repeated for the
            // next data of the same target.
            added = true;
            wired = true;
            Signal_PortOut* port = addDecoderOutputPort(signal);
            if (!port)
                failed = true;
            else if (!target->getOutputPorts().contains(port))
                target->getOutputPorts().append(port);
        }
    }
    return wired && !failed;
}

// Clears the pointers connectEncoderInput stored in the targets and in the auto-get list, then
// lets the timer adapt to the ports that are left.
void PProtocol_Generic_Core::removeEncoderInputPort(Signal_PortIn* port)
{
    for (PProtocol_Generic_Target* target : qAsConst(targets))
        target->getInputPorts().removeAll(port);
    autoGetPorts.removeAll(port);
    updateAutoGetTimer();
}

void PProtocol_Generic_Core::removeDecoderOutputPort(Signal_PortOut* port)
{
    for (PProtocol_Generic_Target* target : qAsConst(targets))
        target->getOutputPorts().removeAll(port);
}

void PProtocol_Generic_Core::decode(QByteArray& bytes)
{
    // The core itself is the sink, so lineReceived and undecoded are called on this object.
    lines.feed(bytes.constData(), bytes.size(), *this);
}

// --- Hooks ------------------------------------------------------------------------------

Plugin_Protocol_PortIn* PProtocol_Generic_Core::createPortIn(Signal_PortIn* port, bool sendParentValue)
{
    // A missing port or signal is tolerated and leads to the plain handler. The bitfield handler
    // needs both the send-parent-value flag and a bitfield signal.
    DataItem* signal = port ? port->getSignal() : nullptr;
    if (sendParentValue && signal && signal->typeId == DataItem::TypeId_bitfield)
        return new PProtocol_Generic_PortInBitfieldSendParentValue(this, port);
    return new PProtocol_Generic_PortIn(this, port);
}

// Does nothing here. It is called by undecoded, after the bytes of a whole line have gone to the
// default output.
void PProtocol_Generic_Core::handleUndecodedData()
{
}

bool PProtocol_Generic_Core::processMatch(QRegularExpressionMatch& match, PProtocol_Generic_TargetData* data)
{
    const QList<PProtocol_Generic_TargetData::Binding>& bindings = data->getBindings();
    // Without a binding there is no way to tell which signal is meant. A false result makes
    // matchLine carry on with the next data.
    if (bindings.isEmpty())
        return false;
    DataItem* signal = nullptr;
    for (int i = 0; i < bindings.size(); ++i) {
        const PProtocol_Generic_TargetData::Binding& binding = bindings.at(i);
        // A negative group stands for a fixed text from the configuration, otherwise the key is
        // what the line held in that group: with group 2, the text of the second capture. A group
        // that took no part in the match gives an empty key and ends the search.
        QString key = binding.group < 0 ? binding.value : match.captured(binding.group);
        if (key.isEmpty())
            return false;
        QString property = binding.property;
        // The bindings lead down step by step. The first is looked up from the core, and each
        // further one starts from the signal found before it, so their order matters.
        signal = i == 0 ? findBySignature(binding.typeId, property, key)
                        : signal->findBySignature(binding.typeId, property, key);
        if (!signal)
            return false;
    }
    QString value = match.captured(data->getValueGroup());
    return writeDecodedValue(data, signal, value);
}

// --- Tree item -------------------------------------------------------------------------------

QVariant PProtocol_Generic_Core::setKavrioProperty(QString propertyName, QVariant value)
{
    // An unchanged value ends here, which spares a refresh of the connections and a change
    // notification.
    if (getKavrioProperty(propertyName) == value)
        return value;
    // Set by the properties that decide how signals are wired.
    bool rewire = false;
    if (propertyName == QLatin1String("name")) {
        name = value.toString();
    } else if (propertyName == QLatin1String("data-in")) {
        dataIn = value.toString();
        rewire = true;
    } else if (propertyName == QLatin1String("data-out")) {
        dataOut = value.toString();
        rewire = true;
    } else if (propertyName == QLatin1String("default-receive")) {
        defaultReceive = value.toString();
        rewire = true;
    } else if (propertyName == QLatin1String("auto-get-interval")) {
        // A running timer goes on with the new interval, 0 stops it, and a
        // first interval above 0 starts polling the ports there are.
        autoGetTimer->setInterval(secondsToMilliseconds(value.toFloat(), true));
        // A Qt timer with interval 0 would fire on every pass of the event loop, so 0 has to stop
        // it.
        if (autoGetTimer->interval() == 0)
            autoGetTimer->stop();
        else if (!autoGetTimer->isActive())
            updateAutoGetTimer();
    } else if (propertyName == QLatin1String("get-timeout")) {
        getTimeout.setInterval(secondsToMilliseconds(value.toFloat(), false));
    } else if (propertyName == QLatin1String("auto-get-default")) {
        autoGetDefault = value.toString() == QLatin1String("enabled");
        rewire = true;
    } else if (propertyName == QLatin1String("eol")) {
        // The end of line is kept with its real control characters; getKavrioProperty turns them
        // back into the typed form. The start key below is stored just as given.
        QByteArray eol = value.toByteArray();
        replaceEndOfLineChar(eol);
        lines.setEol(eol);
        for (PProtocol_Generic_Target* target : qAsConst(targets))
            target->importDataProperties();
    } else if (propertyName == QLatin1String("start-key")) {
        lines.setStartKey(value.toByteArray());
    }
    // During an import the refresh is held back, as the configuration is still incomplete.
    if (rewire && !isImporting())
        refreshConnections();
    raiseDataChanged();
    // Returns the value as it was stored, which may differ in type from the one passed in. An
    // unknown name gives an invalid QVariant.
    return getKavrioProperty(propertyName);
}

QVariant PProtocol_Generic_Core::getKavrioProperty(QString propertyName) const
{
    if (propertyName == QLatin1String("name"))
        return name;
    if (propertyName == QLatin1String("data-in"))
        return dataIn;
    if (propertyName == QLatin1String("data-out"))
        return dataOut;
    if (propertyName == QLatin1String("default-receive"))
        return defaultReceive;
    if (propertyName == QLatin1String("plugin"))
        return getPluginText();
    if (propertyName == QLatin1String("auto-get-interval"))
        return autoGetTimer->interval() * 0.001;
    if (propertyName == QLatin1String("get-timeout"))
        return getTimeout.interval() * 0.001;
    if (propertyName == QLatin1String("auto-get-default"))
        return autoGetDefault ? QStringLiteral("enabled") : QStringLiteral("disabled");
    if (propertyName == QLatin1String("eol")) {
        QByteArray eol = lines.eol();
        // Works on a local copy, so the assembler keeps the real control characters.
        replaceRevertEndOfLineChar(eol);
        return eol;
    }
    if (propertyName == QLatin1String("start-key"))
        return lines.startKey();
    return QVariant();
}

int PProtocol_Generic_Core::getTreeItemChildCount() const
{
    // Only targets are direct children of the core; data, get and set items belong below a target.
    return targets.size();
}

AbstractTreeItem* PProtocol_Generic_Core::getTreeItemChildAt(int index) const
{
    return targets.childAt(index);
}

int PProtocol_Generic_Core::indexOfTreeItemChild(AbstractTreeItem* child) const
{
    return targets.indexOfChild(child);
}

void PProtocol_Generic_Core::deleteTreeItem(AbstractTreeItem* item) const
{
    deleteGenericItem(item);
}

// For an item of another class the cast gives null, and deleting null does nothing.
void PProtocol_Generic_Core::deleteGenericItem(AbstractTreeItem* item)
{
    // Any item createTreeItem makes, also one that the tree refused to take
    // in where the file put it (a target inside a target, a data below the
    // core): the import hands it back here for deletion.
    delete dynamic_cast<PProtocol_Generic_Item*>(item);
}

// Makes an empty item for an XML tag; the core is set later, in configureTreeItem. An unknown tag,
// or a node that is no element and so has an empty tag, is reported and gives null.
AbstractTreeItem* PProtocol_Generic_Core::createTreeItem(QDomNode node)
{
    const QString tag = node.toElement().tagName();
    if (tag == QLatin1String("target"))
        return new PProtocol_Generic_Target();
    if (tag == QLatin1String("data"))
        return new PProtocol_Generic_TargetData();
    if (tag == QLatin1String("get"))
        return new PProtocol_Generic_TargetGet();
    if (tag == QLatin1String("set"))
        return new PProtocol_Generic_TargetSet();
    critical(QStringLiteral("PProtocol_Generic_Target: '%1' unknown.").arg(tag));
    return nullptr;
}

// Makes a core with default values, not a copy of this one. It has the fixed identifier
// "protocol-core-generic", so a derived class needs its own version to produce its own kind.
AbstractTreeItem* PProtocol_Generic_Core::createInstance()
{
    return new PProtocol_Generic_Core(getPlugin(), getEngine());
}

QString PProtocol_Generic_Core::getChildPropertyDoc(const Version& version)
{
    return childTemplates.first()->getPropertyDoc(version, QStringLiteral("Target object"));
}

void PProtocol_Generic_Core::configureTreeItem(AbstractTreeItem* item)
{
    auto* child = dynamic_cast<PProtocol_Generic_Item*>(item);
    if (!child)
        return;
    // Gives the item its way back to this core; items of other classes were left alone above.
    child->setCore(this);
    forwardEditProperty(child);
}

AbstractTreeItemExportFilter* PProtocol_Generic_Core::createExportFilter()
{
    return new PProtocol_Generic_Core_ExportFilter(this);
}

bool PProtocol_Generic_Core::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    return targets.insertChild(index, child, this);
}

void PProtocol_Generic_Core::removeOneTreeItemChild(AbstractTreeItem* child)
{
    targets.removeChild(child);
}

// --- What targets, data and ports use -----------------------------------------------------------

bool PProtocol_Generic_Core::isNameMatching(DataItem* signal, const QString& applyTo)
{
    if (!signal)
        return false;
    // One fitting filter is enough. The split comes before any parsing, so a bar cannot be used
    // inside a path: "{a:b|c}" becomes "{a:b" and "c}", and neither is a filter.
    const QStringList filters = applyTo.split(QLatin1Char('|'));
    for (const QString& filter : filters) {
        QString type;
        QRegularExpression pathExpression;
        if (!parseFilter(filter, type, pathExpression))
            continue;
        if (!isDataTypeAllowed(type)) {
            critical(QStringLiteral("PProtocol_Generic_Core::isNameMatching(%1): unsuported type %2")
                         .arg(getProtocolName(), filter));
            continue;
        }
        if (signal->name.isEmpty())
            continue;
        // An empty type, as in "{:path}", accepts a signal of any type.
        if (!type.isEmpty() && signal->getKavrioProperty(QStringLiteral("type")).toString() != type)
            continue;
        // A path that is no valid expression was reported once when the
        // target took it; here it selects nothing.
        if (!pathExpression.isValid())
            continue;
        if (pathExpression.match(signal->getTreeItemScopePath()).hasMatch())
            return true;
    }
    return false;
}

bool PProtocol_Generic_Core::parseFilter(const QString& filter, QString& type, QRegularExpression& path)
{
    // "{double:engine\..+}" gives the type "double" and the path "^engine\..+$", while "{double}"
    // gives the path ".+", which any non-empty path fits. The greedy group runs to the last brace,
    // so a path may hold braces of its own. On false, type and path are left as they were.
    static const QRegularExpression filterForm(QStringLiteral(R"(\{([a-zA-Z0-9]*)(?::(.+))?\})"));
    const QRegularExpressionMatch form = filterForm.match(filter);
    if (!form.hasMatch())
        return false;
    type = form.captured(1);
    const QString pathText = form.captured(2);
    path.setPattern(pathText.isEmpty() ? QStringLiteral(".+") : QStringLiteral("^") + pathText + QStringLiteral("$"));
    return true;
}

QByteArray PProtocol_Generic_Core::expandTemplate(DataItem* signal, QString& text)
{
    // Without a signal no key can be resolved, and the text is returned with its keys.
    if (!signal)
        return text.toUtf8();
    static const QRegularExpression keyForm(QStringLiteral(R"(\{([a-zA-Z0-9]*)\.([a-zA-Z]+)\})"));
    // Must not have the form of a key itself, or the loop below would find it again and again.
    const QString error = QStringLiteral("{<ERROR>}");
    QString result = text;
    int replacements = 0;
    QRegularExpressionMatch key;
    // The search starts from the beginning after each replacement, so keys in an inserted property
    // are expanded too. If "title" holds "{.name}", then "{.title}" first becomes "{.name}" and
    // then the name, which counts as two replacements.
    while ((key = keyForm.match(result)).hasMatch()) {
        if (replacements == maxTemplateReplacements) {
            critical(QStringLiteral("Protocol target template '%1' still holds keys after %2 replacements")
                         .arg(text)
                         .arg(maxTemplateReplacements));
            // Replaces all keys left in one pass, so the result holds no unresolved key.
            result.replace(keyForm, error);
            break;
        }
        ++replacements;
        const QString type = key.captured(1);
        const QString property = key.captured(2);
        // "{.name}" reads the signal itself, and a key with a type asks for a parent signal of
        // that type. If none is found, the error is logged, the marker takes the key's place and
        // the expansion goes on.
        DataItem* selected = type.isEmpty() ? signal : signal->findParentSignalOfType(type);
        QString replacement;
        if (!selected) {
            critical(QStringLiteral("Protocol target not found for '%1'").arg(type));
            replacement = error;
        } else if (!selected->hasKavrioProperty(property)) {
            critical(QStringLiteral("Protocol target property not found '%1.%2'").arg(type, property));
            replacement = error;
        } else {
            replacement = selected->getKavrioProperty(property).toString();
        }
        result.replace(key.capturedStart(0), key.capturedLength(0), replacement);
    }
    return result.toUtf8();
}

// Targets and their data are tried in list order, and the first that both matches and writes a
// value wins. A match that processMatch rejects does not end the search.
bool PProtocol_Generic_Core::matchLine(const char* line, int size)
{
    // Text up to a first zero byte, as the receive expressions see it: the
    // one conversion per line; the expressions were prepared with the data.
    const QString text = QString::fromUtf8(line, int(qstrnlen(line, uint(size))));
    for (PProtocol_Generic_Target* target : qAsConst(targets)) {
        for (PProtocol_Generic_TargetData* data : target->getData()) {
            // A receive text that is no valid expression made the data invalid.
            if (data->getReceive().isEmpty() || !data->isValid())
                continue;
            QRegularExpressionMatch match = data->getReceiveExpression().match(text);
            if (match.hasMatch() && processMatch(match, data))
                return true;
        }
    }
    return false;
}

bool PProtocol_Generic_Core::writeDecodedValue(PProtocol_Generic_TargetData* data, DataItem* signal, QString& value)
{
    Signal_PortOut* port = getDecoderOutputPort(signal);
    // The port exists only if connectDecoderOutput created it. Without one, or with an empty
    // value, the line counts as not decoded by this data.
    if (!port || value.isEmpty())
        return false;
    QString text = value;
    if (!data->getSet().isEmpty()) {
        QByteArray filled = data->getSet().toUtf8();
        // Every "{:value}" is replaced: a set text "0x{:value}" and the value "1F" give "0x1F".
        // Without a set text the value is written as received.
        filled.replace("{:value}", value.toUtf8());
        text = QString::fromUtf8(filled.constData(), int(qstrnlen(filled.constData(), uint(filled.size()))));
    }
    port->setValue(text);
    return true;
}

// --- Line assembler sink ------------------------------------------------------------------------

bool PProtocol_Generic_Core::lineReceived(const char* line, int size)
{
    // True means that some data wrote a value from this line.
    return matchLine(line, size);
}

void PProtocol_Generic_Core::undecoded(const char* bytes, int size, bool wholeLine)
{
    // The QByteArray makes its own copy, so the output does not depend on the caller's buffer.
    // Loose bytes that are no whole line go out the same way, but without the hook.
    writeToDecoderDefaultOutput(QByteArray(bytes, size));
    if (wholeLine)
        handleUndecodedData();
}
