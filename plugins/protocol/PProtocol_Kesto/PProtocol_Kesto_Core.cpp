#include "PProtocol_Kesto_Core.h"

#include "KavrioProperty.h"
#include "PProtocol_Generic_Core_ExportFilter.h"
#include "PProtocol_Generic_TargetData.h"
#include "PProtocol_Kesto_Frame.h"
#include "PProtocol_Kesto_PortIn.h"
#include "PProtocol_Kesto_PortInBitfield.h"
#include "PProtocol_Kesto_PortInRegister.h"
#include "Signal_PortIn.h"

namespace {

const char* const pluginName = "PProtocol_Basic";
const char* const kindName = "kesto";

// The answer time-out is the Kesto core's own setting, used whether auto-get
// polls or not: it is kept in the file unless at its default, while the
// auto-get rows follow the Generic rule.
class KestoExportFilter : public PProtocol_Generic_Core_ExportFilter
{
public:
    using PProtocol_Generic_Core_ExportFilter::PProtocol_Generic_Core_ExportFilter;

    bool isPropertyExported(QString propertyName) override
    {
        if (propertyName == QLatin1String("get-timeout"))
            return true;
        return PProtocol_Generic_Core_ExportFilter::isPropertyExported(propertyName);
    }
};

void logError(const QString& text)
{
    Plugin_Protocol_Core::log(QvLog_Interface::Type_error, text);
}

} // namespace

PProtocol_Kesto_Core::PProtocol_Kesto_Core(PluginInterface_Protocol* plugin, ProtocolEngine* engine)
    : PProtocol_Generic_Core(plugin, engine, QStringLiteral("protocol-core-kesto"))
{
    if (KavrioProperty* pluginProperty = kavrioProperty(QStringLiteral("plugin")))
        pluginProperty->setDoc(QStringLiteral("Name of the plugin that provide this protocol feature (%1::%2)")
                                   .arg(QString::fromLatin1(pluginName), QString::fromLatin1(kindName)));
}

PProtocol_Kesto_Core::~PProtocol_Kesto_Core()
{
    getTimeoutTimer().stop();
}

// --- Hooks ------------------------------------------------------------------------------

bool PProtocol_Kesto_Core::isIdle()
{
    return state == State_idle;
}

Plugin_Protocol_PortIn* PProtocol_Kesto_Core::createPortIn(Signal_PortIn* port, bool)
{
    DataItem* signal = port ? port->getSignal() : nullptr;
    if (signal && signal->typeId == DataItem::TypeId_bitfield)
        return new PProtocol_Kesto_PortInBitfield(this, port);
    if (signal && signal->typeId == DataItem::TypeId_register)
        return new PProtocol_Kesto_PortInRegister(this, port);
    return new PProtocol_Kesto_PortIn(this, port);
}

void PProtocol_Kesto_Core::handleUndecodedData()
{
    if (lineResetCycle) {
        // The line reset the cycle already, when its data child turned it down.
        lineResetCycle = false;
        return;
    }
    resetCycle();
    lineResetCycle = false;
}

bool PProtocol_Kesto_Core::processMatch(QRegularExpressionMatch& match, PProtocol_Generic_TargetData* data)
{
    const QString& info = data->getInfo();
    if (info == QLatin1String("echo")) {
        if (state != State_readSent && state != State_readResent && state != State_writeSent) {
            resetCycle();
            return false;
        }
        history.append(match.captured(1));
        while (history.size() > 2)
            history.removeFirst();
        ++state;
        getTimeoutTimer().start();
        lineResetCycle = false;
        return true;
    }
    if (info == QLatin1String("spi-frame")) {
        switch (state) {
        case State_readEchoed:
            // The first frame's answer is the register's old content; the
            // value comes with the frame that follows, so the request goes
            // out again.
            state = State_readResent;
            getTimeoutTimer().start();
            writeToEncoderOutput(lastRequest);
            lineResetCycle = false;
            return true;
        case State_readResentEchoed: {
            const bool written = history.size() == 2 && writeReadAnswer(match, data);
            // An answer that was not written still ended the read: the
            // request that goes out now is not this line's to reset.
            lineResetCycle = !written;
            endCycle();
            return written;
        }
        case State_writeEchoed:
            endCycle();
            lineResetCycle = false;
            return true;
        default:
            resetCycle();
            return false;
        }
    }
    // A line of another target data ends any cycle; while idle it is decoded
    // as the Generic core does.
    bool result = false;
    if (state == State_idle)
        result = PProtocol_Generic_Core::processMatch(match, data);
    resetCycle();
    if (result)
        lineResetCycle = false;
    return result;
}

bool PProtocol_Kesto_Core::writeReadAnswer(QRegularExpressionMatch& match, PProtocol_Generic_TargetData* data)
{
    quint32 echo = 0;
    if (!PProtocol_Kesto_Frame::parse(history.first(), echo) || (echo & 0xFE0000u) != 0)
        return false;
    quint32 answer = 0;
    if (!PProtocol_Kesto_Frame::parse(match.captured(1), answer) || (answer & 0xC00000u) != 0)
        return false;
    // Kesto data are not validated: the binding that names the register's
    // container may be missing altogether.
    const QList<PProtocol_Generic_TargetData::Binding>& bindings = data->getBindings();
    if (bindings.isEmpty())
        return false;
    const PProtocol_Generic_TargetData::Binding& binding = bindings.first();
    QString key = binding.group < 0 ? binding.value : match.captured(binding.group);
    if (key.isEmpty())
        return false;
    QString property = binding.property;
    DataItem* container = findBySignature(binding.typeId, property, key);
    DataItem* target = container ? container->findByAddress(PProtocol_Kesto_Frame::addressWord(echo)) : nullptr;
    if (!target)
        return false;
    QString value = QString::number(PProtocol_Kesto_Frame::dataWord(answer));
    return writeDecodedValue(data, target, value);
}

void PProtocol_Kesto_Core::onTimeout()
{
    if (state == State_idle)
        return;
    logError(QStringLiteral("PProtocol_Kesto_Core: romote ECU answer timeout"));
    history.clear();
    endCycle();
}

// --- Tree item -------------------------------------------------------------------------------

QVariant PProtocol_Kesto_Core::getKavrioProperty(QString propertyName) const
{
    if (propertyName == QLatin1String("plugin"))
        return QStringLiteral("%1::%2").arg(QString::fromLatin1(pluginName), QString::fromLatin1(kindName));
    return PProtocol_Generic_Core::getKavrioProperty(propertyName);
}

AbstractTreeItem* PProtocol_Kesto_Core::createInstance()
{
    return new PProtocol_Kesto_Core(getPlugin(), getEngine());
}

QString PProtocol_Kesto_Core::getDocPath() const
{
    return QStringLiteral(":/%1/%2").arg(QString::fromLatin1(pluginName), QString::fromLatin1(kindName));
}

AbstractTreeItemExportFilter* PProtocol_Kesto_Core::createExportFilter()
{
    return new KestoExportFilter(this);
}

// --- Requests ----------------------------------------------------------------------------------

void PProtocol_Kesto_Core::sendPlain(const QByteArray& sendTemplate, const QByteArray& value)
{
    QByteArray text = value;
    if (!sendTemplate.isEmpty()) {
        text = sendTemplate;
        text.replace("{:value}", value);
    }
    if (isIdle())
        writeToEncoderOutput(text);
    else
        enqueue(Request_plain, std::move(text));
}

bool PProtocol_Kesto_Core::sendRead(const QByteArray& sendTemplate, quint64 address)
{
    if (address > PProtocol_Kesto_Frame::maxReadAddress) {
        // The answer would be taken for the register at the low 16 bits.
        logError(QStringLiteral("PProtocol_Kesto_Core: register address 0x%1 does not fit a read frame, not read")
                     .arg(address, 0, 16));
        return false;
    }
    QByteArray text = sendTemplate;
    text.replace("[mosiRx]", PProtocol_Kesto_Frame::text(PProtocol_Kesto_Frame::addressWord(address)));
    if (!isIdle())
        return enqueue(Request_read, std::move(text));
    startRequest(Request_read, text);
    return true;
}

bool PProtocol_Kesto_Core::sendWrite(const QByteArray& sendTemplate, quint64 address, quint64 data)
{
    if (address > PProtocol_Kesto_Frame::maxWriteAddress) {
        // A write frame holds 7 address bits: the frame would write another
        // register.
        logError(QStringLiteral("PProtocol_Kesto_Core: register address 0x%1 does not fit a write frame, not written")
                     .arg(address, 0, 16));
        return false;
    }
    QByteArray text = sendTemplate;
    text.replace("[mosiTx]", PProtocol_Kesto_Frame::text(PProtocol_Kesto_Frame::writeWord(quint32(address), data)));
    text.replace("[mosiRx]", PProtocol_Kesto_Frame::text(PProtocol_Kesto_Frame::addressWord(address)));
    text.replace("[misoRx]", PProtocol_Kesto_Frame::text(PProtocol_Kesto_Frame::dataWord(data)));
    if (!isIdle())
        return enqueue(Request_write, std::move(text));
    startRequest(Request_write, text);
    return true;
}

void PProtocol_Kesto_Core::clearLastRequest()
{
    // The outstanding request still needs it for its second frame.
    if (isIdle())
        lastRequest.clear();
}

bool PProtocol_Kesto_Core::enqueue(int kind, QByteArray text)
{
    if (int(queue.size()) >= maxQueuedRequests) {
        logError(QStringLiteral("PProtocol_Kesto_Core: %1 requests wait for the remote ECU, request dropped")
                     .arg(maxQueuedRequests));
        return false;
    }
    queue.push_back(Request{kind, std::move(text)});
    return true;
}

void PProtocol_Kesto_Core::startRequest(int kind, const QByteArray& text)
{
    history.clear();
    lastRequest = text;
    state = kind == Request_write ? State_writeSent : State_readSent;
    // Started whatever the interval: at 0 the request times out on the next
    // pass of the event loop, as the user asked.
    getTimeoutTimer().start();
    writeToEncoderOutput(text);
}

void PProtocol_Kesto_Core::endCycle()
{
    state = State_idle;
    getTimeoutTimer().stop();
    sendNextRequest();
}

void PProtocol_Kesto_Core::resetCycle()
{
    if (lineResetCycle)
        return;
    lineResetCycle = true;
    history.clear();
    lastRequest.clear();
    endCycle();
}

void PProtocol_Kesto_Core::sendNextRequest()
{
    while (state == State_idle && !queue.empty()) {
        Request request = std::move(queue.front());
        queue.pop_front();
        if (request.kind == Request_plain)
            writeToEncoderOutput(request.text);
        else
            startRequest(request.kind, request.text);
    }
}
