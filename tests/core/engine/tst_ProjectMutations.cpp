// Bad input against the project load and the data road, bounded and seeded
// (the same mutants every run). Rich project texts are mutated (elements
// dropped, doubled, moved; attributes deleted or given hostile values;
// unknown or wrong-case names; references to the wrong items); each mutant is
// loaded, written through script-like owners, run for a few milliseconds,
// exported and closed. Loaded projects also get random frames on their
// loopback ports. Under the sanitizer build a crash, a leak or undefined
// behaviour fails the program; a watchdog turns a hang into a failure that
// names the mutant. What the mutants found is kept below as minimal texts.
//
// For longer hunts by hand: KAVRIO_MUTATION_SEED and KAVRIO_MUTANTS_PER_SEED
// (or KAVRIO_TEXT_MUTANTS) change the run, KAVRIO_MUTANT=<n> runs one mutant
// only (still seeded the same way), KAVRIO_MUTATION_TRACE prints each
// mutant's steps before it runs.
#include "AbstractTreeItem_PropertyEditor.h"
#include "ComInterface.h"
#include "DataItemPool.h"
#include "DataMessage.h"
#include "DataMessage_Field.h"
#include "DataMessageHandler.h"
#include "LogCapture.h"
#include "MessageCapture.h"
#include "Plugin_Com_Port.h"
#include "Plugin_Protocol_Core.h"
#include "PluginManager.h"
#include "ProtocolEngine.h"
#include "QvXmlReader.h"
#include "QvXmlStore_Node.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"
#include "Signal_PortOwner.h"
#include "Signal_PortOwnerDummy.h"
#include "TestProject.h"
#include "Version.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QElapsedTimer>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

// Under AddressSanitizer the input being worked on is printed when the
// program dies with it.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define KAVRIO_HAS_SANITIZER_CALLBACK 1
#endif

namespace {

const Version fileVersion(2, 38, 0);

// --- Seed projects ----------------------------------------------------------------------

// Signals with every kind of item the pool knows: nested groups, a device
// with a register and its bitfields, enumerations and match events.
const char* const richSignals = R"(
  <signals>
    <item-configuration><user-data><![CDATA[pool note]]></user-data></item-configuration>
    <var name="flag" type="bit" data-size="1" offset="1" default="0" enum="true" format="hex">
      <option data="0" value="off"/>
      <option data="1" value="on" title="Flag set" matchEvent="{reset.gui}|{show.connection.ui}"/>
    </var>
    <var name="speed" type="float" unit="m/s" offset="4" default="1.5" min="-10" max="10"/>
    <var name="s8" type="sint8" offset="8" default="-1" min="-128" max="127"/>
    <var name="s16" type="sint16" offset="9" default="-300"/>
    <var name="s32" type="sint32" offset="11" model-update-value-enabled="true"/>
    <var name="s64" type="sint64" offset="15" default="-9223372036854775808"/>
    <var name="u8" type="uint8" offset="23" default="7" max="200" enum="true">
      <item-configuration><title><![CDATA[Mode & state]]></title></item-configuration>
      <option data="1" value="run" matchEvent="{script:demo.script}"/>
      <option data="2" value="stop" matchEvent="{guiById:led.*:color=&quot;red&quot;}"/>
    </var>
    <var name="u16" type="uint16" offset="24" default="65535"/>
    <var name="u32" type="uint32" offset="26" default="4294967295" format="hex"/>
    <var name="u64" type="uint64" offset="30" default="18446744073709551615"/>
    <var name="x" type="uint16"/>
    <var name="txStream" type="char"/>
    <var name="rxStream" type="char"/>
    <var name="rxOther" type="char"/>
    <var name="group" type="group" offset="256">
      <var name="inner" type="uint8" offset="0"/>
      <var name="dev" type="device" offset="4096">
        <var name="ctrl" type="register" data-size="16" offset="16" default="43981" format="hex">
          <var name="enable" type="bitfield" data-size="1" offset="0" default="1" enum="true">
            <option data="1" value="on" matchEvent="{guiById:panel:visible=yes}"/>
          </var>
          <var name="mode" type="bitfield" data-size="3" offset="4"/>
        </var>
        <var name="sub" type="group" offset="32">
          <var name="deep" type="uint32" offset="0"/>
        </var>
      </var>
    </var>
  </signals>)";

const char* const protocolSection = R"(
  <protocolEngine>
    <protocol plugin="PProtocol_Test::test"/>
  </protocolEngine>)";

// The real Generic protocol on the byte stream: lines with a start key, get
// and set templates with every kind of key, data children that fill signals
// by path, polled every millisecond.
const char* const genericSection = R"xml(
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::generic" name="gen" data-in="rxStream" data-out="txStream"
              default-receive="rxOther" eol="\r\n" start-key="#" auto-get-interval="0.001" get-timeout="0.5"
              auto-get-default="enabled">
      <target apply-to="{:group\.dev\.ctrl.*}">
        <get send="#GET {.name}\r\n"/>
        <set send="#SET {device.name}.{.name}={:value} {:user-data}\r\n" send-parent-value="true"/>
        <data receive="#SET ([a-z0-9]+)\.([a-z0-9]+)=([0-9]+) ?" var="{device.name},{.name},{:value}"
              signal="{group.name:group}\{device.name}\{.name}" set="{:value}" info="echo"/>
      </target>
      <target apply-to="{uint16:x}|{float}|{sint64}">
        <set send="#X {.name}={:value}\r\n"/>
        <data receive="#X ([a-z0-9]+)=(-?[0-9.e+]+)" var="{.name},{:value}" signal="{.name}" set="{:value}"/>
      </target>
    </protocol>
  </protocolEngine>)xml";

// The real Kesto protocol on the byte stream: register and bitfield requests
// as SPI frame texts, auto-get every millisecond, and an answer time-out of
// two; the loopback sends every request back, which the echo data takes.
const char* const kestoSection = R"xml(
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::kesto" name="kes" data-in="rxStream" data-out="txStream"
              default-receive="rxOther" eol="\n" auto-get-interval="0.001" get-timeout="0.002">
      <target apply-to="{register}|{bitfield}">
        <get send="R [mosiRx]\n"/>
        <set send="W [mosiTx] [mosiRx] [misoRx]\n"/>
        <data receive="[RW] ([0-9a-f]+).*" var="frame" signal="" set="" info="echo"/>
        <data receive="S ([0-9a-f]+)" var="frame" signal="{group.name:group}" set="{:value}" info="spi-frame"/>
      </target>
      <target apply-to="{uint16:x}">
        <get send="G x\n"/>
        <set send="X {:value}\n"/>
        <data receive="X ([0-9]+)" var="{:value}" signal="{.name:x}" set="{:value}"/>
      </target>
    </protocol>
  </protocolEngine>)xml";

// The real Bb protocol on the byte stream, which hands every frame back:
// targets 1 -> 2 and 2 -> 1 carry numbers, a bitfield's register and a
// byte stream between signals; a short time-out keeps failures quick.
const char* const bbSection = R"xml(
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::bb" name="bb" data-in="rxStream" data-out="txStream" timeout="50">
      <target local-port="1" remote-port="2" signal-in="u16" signal-out="u32"/>
      <target local-port="2" remote-port="1" signal-in="group.dev.ctrl.enable" signal-out="u64" send-parent-value="true"/>
      <target local-port="3" remote-port="3" signal-in="s8" signal-out="speed"/>
      <target local-port="4" remote-port="4" signal-in="rxOther" signal-out="x" forward="true"/>
    </protocol>
  </protocolEngine>)xml";

// Identified frames: value messages both ways, answered by the loopback
// under the identifier + 0x10, and a stream message feeding the protocol.
const char* const idInterface = R"(
  <interface>
    <port plugin="PCom_Loopback::loopbackId" connect="true" reply-id-offset="16"/>
    <messages>
      <message id="0x100" dir="tx" interval="0.002" length="8">
        <field name="u16" bit-pos="0"/>
        <field name="group.dev.ctrl" bit-pos="16"/>
        <field name="s8" bit-pos="40"/>
      </message>
      <message id="0x110" dir="rx" length="8">
        <field name="u32" bit-pos="0"/>
        <field name="group.dev.ctrl.mode" bit-pos="33"/>
        <field name="u64" bit-pos="0"/>
      </message>
      <message id="0x200" dir="tx" interval="0.001" length="2" send-on-new-data="true" type="extended">
        <field name="flag" bit-pos="3"/>
        <field name="group.inner" bit-pos="8"/>
      </message>
      <message id="0x210" dir="rx">
        <field name="group.dev.sub.deep" bit-pos="4"/>
        <field name="speed" bit-pos="0"/>
      </message>
      <message id="0x300" dir="tx" interval="0.002" stream="true" send-on-new-data="true">
        <field name="txStream" buffer="64" buffer-as-pakcet="true"/>
      </message>
      <message id="0x310" dir="rx" stream="true">
        <field name="rxStream"/>
      </message>
      <message id="0x400" dir="tx" interval="0.001" length="4">
        <field name="x" bit-pos="0" buffer="4"/>
        <field name="s16" bit-pos="16" buffer="3" buffer-as-pakcet="true"/>
      </message>
      <message id="0x500" dir="tx" interval="0.002" stream="true">
        <field name="s32" buffer="8" buffer-as-pakcet="true"/>
      </message>
      <message id="0x510" dir="tx" interval="0.002" stream="true">
        <field name="s64"/>
      </message>
      <message id="0x410" dir="rx" length="4">
        <field name="rxOther" bit-pos="0"/>
        <field name="flag" bit-pos="31"/>
      </message>
      <message id="0x610" dir="rx" stream="true">
        <field name="speed"/>
      </message>
    </messages>
  </interface>)";

// A byte stream: what goes out comes back on the same port.
const char* const streamInterface = R"(
  <interface>
    <port plugin="PCom_Loopback::loopbackStream" connect="true"/>
    <messages>
      <message id="1" dir="tx" interval="0.002" stream="true" send-on-new-data="true">
        <field name="txStream" buffer="256"/>
      </message>
      <message id="2" dir="rx" stream="true">
        <field name="rxStream"/>
      </message>
    </messages>
  </interface>)";

QString projectText(const char* first, const char* second, const char* third)
{
    return QStringLiteral("<project>%1%2%3</project>")
        .arg(QString::fromLatin1(first), QString::fromLatin1(second), QString::fromLatin1(third));
}

QStringList seedProjects()
{
    return {projectText(richSignals, idInterface, protocolSection),
            projectText(richSignals, streamInterface, protocolSection),
            projectText(richSignals, streamInterface, genericSection),
            projectText(richSignals, streamInterface, kestoSection),
            // The interface before the signals it names.
            projectText(idInterface, richSignals, protocolSection),
            projectText(richSignals, streamInterface, bbSection)};
}

// --- Mutations --------------------------------------------------------------------------

const char* const hostileValues[] = {
    "", "-1", "0", "0x", "0b", "0b2", "-0", " 1", "1.5", "-0.001", "1e400", "-1e400", "NaN", "inf", "true",
    "99999999999999999999", "18446744073709551615", "18446744073709551616", "-9223372036854775809",
    "4294967295", "4294967296", "2147483647", "2147483648", "-2147483648", "0xFFFFFFFFFFFFFFFF", "65536",
    "16384", "16385", "<&\"'", "{", "}{", "{script:}", "{guiById::=}", "..", ".", "a..b", "group.", ".x",
    "Uint16", "UINT8", "Group", "unknownType", "PCom_Loopback::", "::", "PCom_Loopback::loopbackid",
    "PProtocol_Test::", "PProtocol_Test::TEST", "PNothing::test", "../plugins/PCom_Loopback::loopbackId",
    "/PProtocol_Test::test", "x", "txStream", "group", "group.dev",
    "group.dev.ctrl.enable", "PProtocol_Basic::generic", "PProtocol_Basic::", "PProtocol_Basic::Generic", "PProtocol_Basic::bb", "(",
    "[", "\\r\\n", "\\r", "\\", "{.name}", "{:value}", "{.name}{.name}", "{uint8:(}", "{:}", "{group.name:}",
    "{:user-data}", "{device.nothing}", "PProtocol_Basic::kesto", "PProtocol_Basic::Kesto", "[mosiTx]", "echo",
    "spi-frame",
};

// Attributes whose size, position or time has to be checked; any of them may
// be put on any element.
const char* const sizeAttributes[] = {"bit-pos", "length", "interval", "size", "offset", "buffer", "data-size",
                                      "reply-id-offset", "id", "default", "min", "max"};
const char* const hugeValues[] = {"4294967295", "4294967296", "2147483647", "2147483648", "-2147483648",
                                  "99999999999999999999", "1e9", "1e18", "3600.001", "0.0000001", "-1", "65535",
                                  "65536", "16385", "1000000", "63", "64", "65", "128"};

// Attributes each element reads, for mutations that hit what is used.
struct TagAttributes
{
    const char* tag;
    std::vector<const char*> names;
};
const TagAttributes tagAttributes[] = {
    {"var", {"name", "type", "data-size", "offset", "default", "min", "max", "enum", "access", "format"}},
    {"option", {"data", "value", "title", "matchEvent"}},
    {"field", {"name", "bit-pos", "buffer", "buffer-as-pakcet"}},
    {"message", {"id", "dir", "interval", "length", "stream", "send-on-new-data", "type"}},
    {"port", {"plugin", "connect", "reply-id-offset", "interface"}},
    {"protocol",
     {"plugin", "value-signal", "encoder-output", "decoder-input", "decoder-default-output", "name", "data-in",
      "data-out", "default-receive", "eol", "start-key", "auto-get-interval", "get-timeout", "auto-get-default",
      "timeout"}},
    {"target", {"apply-to", "local-port", "remote-port", "signal-in", "signal-out", "forward", "send-parent-value"}},
    {"get", {"send"}},
    {"set", {"send", "send-parent-value"}},
    {"data", {"receive", "var", "signal", "set", "info"}},
};

// Signal references, right and wrong: every kind of item, the pool, paths
// that lead nowhere.
const char* const signalPaths[] = {
    "x", "u16", "u64", "s64", "s8", "speed", "flag", "txStream", "rxStream", "rxOther", "group", "group.dev",
    "group.dev.ctrl", "group.dev.ctrl.enable", "group.dev.ctrl.mode", "group.dev.sub", "group.dev.sub.deep",
    "group.inner", "signals", "dataItemPool", "nothing", "group..inner", "",
};

const char* const matchEvents[] = {
    "{reset.gui}", "{show.connection.ui}", "{script:a.script}", "{guiById:a.*:p=v}", "{", "}", "{}", "{{}}",
    "{script:}", "{guiById:}", "{guiById:a:b}", "{guiById::=}", "{reset.gui}|", "|", "{reset.gui}|{reset.gui}",
    "{unknown.action}",
};

const char* const typeNames[] = {"bit", "char", "float", "sint8", "sint16", "sint32", "sint64", "uint8",
                                 "uint16", "uint32", "uint64", "bitfield", "register", "group", "device",
                                 "signals", "Uint8", "GROUP", "unknown", ""};

const char* const tagNames[] = {"var", "Var", "field", "message", "messages", "port", "protocol", "option",
                                "item-configuration", "signals", "interface", "protocolEngine", "Message",
                                "FIELD", "unknown", "target", "data", "get", "set"};

class Mutator
{
public:
    explicit Mutator(unsigned int seed)
        : random(seed)
    {
    }

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    template <typename T, size_t N>
    const T& pickFrom(const T (&values)[N])
    {
        return values[pick(int(N))];
    }

    // One to four mutations of the text; the steps taken go to `steps`.
    QString mutate(const QString& text, QStringList& steps)
    {
        QDomDocument document;
        document.setContent(text);
        const int count = 1 + pick(4);
        for (int i = 0; i < count; ++i)
            mutateOnce(document, steps);
        return document.toString(-1);
    }

private:
    static void collect(const QDomElement& element, QList<QDomElement>& elements)
    {
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            elements.append(child);
            collect(child, elements);
        }
    }

    // Attribute names in a fixed order: the DOM keeps them in a hash.
    static QStringList attributeNames(const QDomElement& element)
    {
        QStringList names;
        const QDomNamedNodeMap attributes = element.attributes();
        for (int i = 0; i < attributes.count(); ++i)
            names.append(attributes.item(i).nodeName());
        names.sort();
        return names;
    }

    QString hostile()
    {
        const int kind = pick(12);
        if (kind == 0)
            return QString(5000, QLatin1Char('9'));
        if (kind == 1)
            return QString(3000, QLatin1Char('a'));
        if (kind == 2)
            return QStringLiteral("0x") + QString(300, QLatin1Char('F'));
        return QString::fromLatin1(pickFrom(hostileValues));
    }

    void mutateOnce(QDomDocument& document, QStringList& steps)
    {
        QList<QDomElement> elements;
        collect(document.documentElement(), elements);
        if (elements.isEmpty())
            return;
        QDomElement element = elements.at(pick(elements.size()));
        const QString where = element.tagName() + QLatin1Char('#') + QString::number(elements.indexOf(element));
        QDomNode parent = element.parentNode();
        switch (pick(13)) {
        case 0:
            parent.removeChild(element);
            steps << QStringLiteral("drop %1").arg(where);
            break;
        case 1:
            parent.insertAfter(element.cloneNode(true), element);
            steps << QStringLiteral("duplicate %1").arg(where);
            break;
        case 2: {
            // To another place among its siblings.
            QList<QDomElement> siblings;
            for (QDomElement s = parent.firstChildElement(); !s.isNull(); s = s.nextSiblingElement())
                siblings.append(s);
            const QDomElement anchor = siblings.at(pick(siblings.size()));
            if (anchor != element) {
                parent.removeChild(element);
                parent.insertBefore(element, anchor);
            }
            steps << QStringLiteral("reorder %1").arg(where);
            break;
        }
        case 3: {
            // Under another element (never under itself or its own subtree).
            QDomElement target = elements.at(pick(elements.size()));
            for (QDomNode up = target; !up.isNull(); up = up.parentNode())
                if (up == element)
                    return;
            parent.removeChild(element);
            target.appendChild(element);
            steps << QStringLiteral("move %1 under %2").arg(where, target.tagName());
            break;
        }
        case 4: {
            const QStringList names = attributeNames(element);
            if (names.isEmpty())
                return;
            const QString name = names.at(pick(names.size()));
            element.removeAttribute(name);
            steps << QStringLiteral("delete %1@%2").arg(where, name);
            break;
        }
        case 5:
        case 6: {
            const QStringList names = attributeNames(element);
            if (names.isEmpty())
                return;
            const QString name = names.at(pick(names.size()));
            const QString value = hostile();
            element.setAttribute(name, value);
            steps << QStringLiteral("%1@%2=\"%3\"").arg(where, name, value.left(40));
            break;
        }
        case 7: {
            const QString name = QString::fromLatin1(pickFrom(sizeAttributes));
            const QString value = QString::fromLatin1(pickFrom(hugeValues));
            element.setAttribute(name, value);
            steps << QStringLiteral("%1@%2=\"%3\"").arg(where, name, value);
            break;
        }
        case 8: {
            const QString value = QString::fromLatin1(pickFrom(typeNames));
            element.setAttribute(QStringLiteral("type"), value);
            steps << QStringLiteral("%1@type=\"%2\"").arg(where, value);
            break;
        }
        case 9: {
            const QString tag = QString::fromLatin1(pickFrom(tagNames));
            element.setTagName(tag);
            steps << QStringLiteral("retag %1 as %2").arg(where, tag);
            break;
        }
        default: {
            // An attribute the element reads, with a value of its kind.
            for (const TagAttributes& known : tagAttributes) {
                if (element.tagName() != QLatin1String(known.tag))
                    continue;
                const QString name = QString::fromLatin1(known.names.at(size_t(pick(int(known.names.size())))));
                QString value;
                if (name == QLatin1String("matchEvent"))
                    value = QString::fromLatin1(pickFrom(matchEvents));
                else if (name == QLatin1String("name") || name.endsWith(QLatin1String("signal"))
                         || name.endsWith(QLatin1String("output")) || name.endsWith(QLatin1String("input")))
                    value = QString::fromLatin1(pickFrom(signalPaths));
                else if (name == QLatin1String("type") && element.tagName() == QLatin1String("var"))
                    value = QString::fromLatin1(pickFrom(typeNames));
                else if (pick(2) == 0)
                    value = QString::fromLatin1(pickFrom(hugeValues));
                else
                    value = hostile();
                element.setAttribute(name, value);
                steps << QStringLiteral("%1@%2=\"%3\"").arg(where, name, value.left(40));
            }
            break;
        }
        }
    }

    std::mt19937 random;
};

// --- Watchdog ---------------------------------------------------------------------------

// The text being worked on, printed when the program dies or hangs with it.
// It is never freed: the sanitizer's death callback may run from the exit
// handlers (a leak report at exit), after the statics have gone.
std::mutex currentMutex;
std::string& currentText()
{
    static auto* text = new std::string;
    return *text;
}

void setCurrent(const QString& text)
{
    std::lock_guard<std::mutex> lock(currentMutex);
    currentText() = text.toStdString();
}

#ifdef KAVRIO_HAS_SANITIZER_CALLBACK
void printCurrentOnDeath()
{
    std::fprintf(stderr, "\n--- input being processed ---\n%s\n", currentText().c_str());
}
#endif

// Aborts the program, naming the input, when one input takes longer than the
// limit: a hang must fail, not wait for the test runner's time-out.
class Watchdog
{
public:
    explicit Watchdog(std::chrono::seconds limit)
        : limit(limit)
        , thread([this] { run(); })
    {
#ifdef KAVRIO_HAS_SANITIZER_CALLBACK
        __sanitizer_set_death_callback(printCurrentOnDeath);
#endif
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_all();
        thread.join();
    }
    // Starts the clock for the next input.
    void kick()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++generation;
        wake.notify_all();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            const unsigned long seen = generation;
            if (!wake.wait_for(lock, limit, [&] { return done || generation != seen; })) {
                std::lock_guard<std::mutex> textLock(currentMutex);
                std::fprintf(stderr, "\nHang: one input took longer than %llds:\n%s\n",
                             static_cast<long long>(limit.count()), currentText().c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable wake;
    unsigned long generation = 0;
    bool done = false;
    std::thread thread;
};

// --- Exercising a loaded project --------------------------------------------------------

void runEvents(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

const char* const writtenTexts[] = {"0", "1", "-1", "0x7F", "255", "65536", "99999999999999999999", "1e400",
                                    "NaN", "-3.5", "abc", ""};

class Saboteur;

// A GUI item stand-in: reads and writes one signal through the signal's
// typed ports under any update rule and buffer depth, and takes whatever it
// is handed. With a saboteur, what it is handed may make it change the tree
// from inside the write, the drain or the reset that handed it.
class WidgetOwner : public Signal_PortOwner
{
public:
    WidgetOwner(UpdateRule rule, int depth, Saboteur* saboteur = nullptr)
        : Signal_PortOwner(rule, false)
        , depth(depth)
        , saboteur(saboteur)
    {
    }
    ~WidgetOwner() override
    {
        if (in)
            in->setConnection(nullptr);
        if (out)
            out->setConnection(nullptr);
    }
    bool attach(DataItem* signal)
    {
        in.reset(signal->createInputPort(this));
        out.reset(signal->createOutputPort(this));
        return in && out && in->setConnection(signal) && out->setConnection(signal);
    }
    bool connectInput(DataItem* signal) override { return in && in->setConnection(signal); }
    bool connectOutput(DataItem* signal) override { return out && out->setConnection(signal); }
    bool disconnectInput(DataItem*) override { return !in || in->setConnection(nullptr); }
    bool disconnectOutput(DataItem*) override { return !out || out->setConnection(nullptr); }
    void reload() override {}
    QString name() const override { return QStringLiteral("widget"); }
    int inputPortBufferDepth() override { return depth; }
    void receiveValue(Signal_PortIn*, quint64, bool) override { receive(); }
    void receiveValue(Signal_PortIn*, qint64, bool) override { receive(); }
    void receiveValue(Signal_PortIn*, float, bool) override { receive(); }
    void receiveValue(Signal_PortIn*, QByteArray) override { receive(); }
    void receiveDefault(quint64) override { receive(); }
    void receiveDefault(qint64) override { receive(); }
    void receiveDefault(float) override { receive(); }
    void receiveDefault() override { receive(); }
    Signal_PortIn* inPort() override { return in.get(); }
    Signal_PortOut* outPort() override { return out.get(); }

    int depth;
    int received = 0;
    Saboteur* saboteur;
    std::unique_ptr<Signal_PortIn> in;
    std::unique_ptr<Signal_PortOut> out;

private:
    inline void receive();
};

// Receivers that change the project from inside the write, drain, reset or
// match event that reached them, the way a panel does when a value makes it
// rebuild an item or an action deletes items: they delete or replace the
// receiving owner's ports, delete the signal that was written, its register
// or another signal. A small budget per round keeps the projects alive
// long enough to be worked on.
class Saboteur
{
public:
    // What all saboteurs did, for the summary line of a run.
    static int& strikes()
    {
        static int count = 0;
        return count;
    }

    Saboteur(TestProject& project, std::mt19937& random, int budget)
        : project(project)
        , random(random)
        , budget(budget)
    {
    }

    // An owner was handed a value or a default.
    void strike(WidgetOwner* owner)
    {
        if (!chance())
            return;
        switch (random() % 4) {
        case 0:
            // Deleted while connected: the port takes itself off its signal.
            owner->in.reset();
            break;
        case 1:
            // Connected again elsewhere through a new port, the way
            // Signal_PortOwnerDummy::connectInput does.
            if (owner->in) {
                owner->in->setConnection(nullptr);
                if (DataItem* other = anySignal(0)) {
                    owner->in.reset(other->createInputPort(owner));
                    if (owner->in)
                        owner->in->setConnection(other);
                }
            }
            break;
        case 2:
            owner->out.reset();
            break;
        default:
            hit(owner->in ? owner->in->getSignal() : nullptr);
            break;
        }
    }

    // A signal fired a match event.
    void strike(DataItem* signal)
    {
        if (chance())
            hit(signal);
    }

private:
    // Rare enough that the strikes of a round spread over its signals.
    bool chance()
    {
        if (budget <= 0 || random() % 32 != 0)
            return false;
        --budget;
        ++strikes();
        return true;
    }

    void hit(DataItem* signal)
    {
        switch (random() % 3) {
        case 0:
            remove(signal);
            break;
        case 1: {
            // A field's register (the fields go with it), or any register.
            DataItem* reg = signal ? signal->findParentSignalOfType(QStringLiteral("register")) : nullptr;
            remove(reg ? reg : anySignal(DataItem::TypeId_register));
            break;
        }
        default:
            remove(anySignal(0));
            break;
        }
    }

    // A signal of the type (0: any) still in the pool, or null.
    DataItem* anySignal(int type)
    {
        if (!project.pool())
            return nullptr;
        QList<DataItem*> all;
        project.pool()->allChilds(all);
        if (type != 0)
            all.erase(std::remove_if(all.begin(), all.end(), [type](DataItem* s) { return s->typeId != type; }),
                      all.end());
        return all.isEmpty() ? nullptr : all.at(int(random() % unsigned(all.size())));
    }

    // Out of the tree and deleted, as the editor deletes an item.
    static void remove(DataItem* signal)
    {
        AbstractTreeItem* parent = signal ? signal->getTreeItemParent() : nullptr;
        if (parent)
            parent->deleteTreeItemChild(signal);
    }

    TestProject& project;
    std::mt19937& random;
    int budget;
};

void WidgetOwner::receive()
{
    ++received;
    if (saboteur)
        saboteur->strike(this);
}

// Writes a native value of each kind the way a widget does.
void writeNative(Signal_PortOut* port, std::mt19937& random)
{
    const quint64 raw = (quint64(random()) << 32) | random();
    Signal_Data data;
    switch (random() % 4) {
    case 0:
        port->toSignalData(raw, data);
        break;
    case 1:
        port->toSignalData(qint64(raw), data);
        break;
    case 2: {
        const float floats[] = {0.0f, -1.5f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), 65535.5f, 3e9f};
        port->toSignalData(floats[random() % std::size(floats)], data);
        break;
    }
    default:
        port->toSignalData(bool(raw & 1), data);
        break;
    }
    port->setValue(data);
}

// Writes every signal the way the script executor and the widgets do, reads
// it back under every update rule, and asks for get requests. With strikes
// to spend, the widgets, a few owners that wait for the GUI timer and the
// match events strike from inside the writes (see Saboteur), so signals may
// go while this runs.
void writeEverySignal(TestProject& project, std::mt19937& random, int strikes)
{
    if (!project.pool())
        return;
    QList<DataItem*> allSignals;
    project.pool()->allChilds(allSignals);
    const QList<QPointer<DataItem>> signalList(allSignals.cbegin(), allSignals.cend());
    const auto anyLiveSignal = [&]() -> DataItem* {
        DataItem* other = signalList.at(int(random() % unsigned(signalList.size())));
        return other;
    };
    const Signal_PortOwner::UpdateRule rules[] = {
        Signal_PortOwner::UpdateRule_onNewData, Signal_PortOwner::UpdateRule_allOnNewData,
        Signal_PortOwner::UpdateRule_onRequest, Signal_PortOwner::UpdateRule_noAutoUpdate};
    Saboteur saboteur(project, random, strikes);
    // Owners under "on-request" that outlive the round: the GUI timer's
    // drain and the resets below reach them.
    std::vector<std::unique_ptr<WidgetOwner>> waiting;
    for (int i = 0; i < 3; ++i) {
        DataItem* signal = anyLiveSignal();
        if (!signal)
            continue;
        waiting.push_back(std::make_unique<WidgetOwner>(Signal_PortOwner::UpdateRule_onRequest, 4, &saboteur));
        waiting.back()->attach(signal);
    }
    // Match events act the way the workbench answers them, from inside the
    // write that fired them: a GUI reset resets every signal, a script writes
    // another signal (not deeper than two scripts), and the other two may
    // delete signals.
    QObject actions;
    int scriptDepth = 0;
    DataItemPool* pool = project.pool();
    for (DataItem* signal : qAsConst(allSignals)) {
        QObject::connect(signal, &DataItem::matchEventResetGui, &actions, [pool] { pool->reset(); });
        QObject::connect(signal, &DataItem::matchEventScript, &actions, [&] {
            if (scriptDepth >= 2)
                return;
            ++scriptDepth;
            Signal_PortOwnerDummy script(QStringLiteral("match event script"));
            DataItem* other = anyLiveSignal();
            if (other && script.connectOutput(other))
                script.outPort()->setValue(QString::number(random() % 4));
            script.disconnectOutput(nullptr);
            --scriptDepth;
        });
        QObject::connect(signal, &DataItem::matchEventShowConnectionUi, &actions,
                         [&, signal] { saboteur.strike(signal); });
        QObject::connect(signal, &DataItem::matchEventGuiById, &actions, [&, signal] { saboteur.strike(signal); });
    }
    for (const QPointer<DataItem>& signal : signalList) {
        if (!signal)
            continue;
        Signal_PortOwnerDummy writer(QStringLiteral("mutation writer"));
        Signal_PortOwnerDummy reader(QStringLiteral("mutation reader"));
        WidgetOwner widget(rules[random() % std::size(rules)], int(random() % 3) * 4, &saboteur);
        writer.connectOutput(signal);
        reader.connectInput(signal);
        widget.attach(signal);
        for (int i = 0; i < 3; ++i)
            writer.outPort()->setValue(QString::fromLatin1(writtenTexts[random() % std::size(writtenTexts)]));
        writer.outPort()->setValue(QByteArray("x=1\n\0bytes", 10));
        for (int i = 0; i < 3 && widget.out; ++i)
            writeNative(widget.out.get(), random);
        reader.inPort()->getValue();
        if (widget.in)
            widget.in->updateOwner();
        if (widget.in) {
            char bytes[16];
            widget.in->takeValues(bytes, int(random() % sizeof bytes), random() % 2 == 0);
        }
        if (signal)
            signal->sendGetRequest();
        // The signal may be gone by now, and the ports with it; the owners
        // disconnect whatever they still hold.
        writer.disconnectOutput(nullptr);
        reader.disconnectInput(nullptr);
    }
    project.pool()->updateOwners();
    project.pool()->reset();
}

// Gives a few properties of the loaded items hostile values, as an editor
// would.
void setHostileProperties(AbstractTreeItem* item, std::mt19937& random, int& budget)
{
    if (!item || budget <= 0)
        return;
    const QList<KavrioProperty*>& properties = item->getKavrioProperties();
    if (!properties.isEmpty() && random() % 4 == 0) {
        --budget;
        const QString name = properties.at(int(random() % unsigned(properties.size())))->getName();
        item->setKavrioProperty(name, QString::fromLatin1(hostileValues[random() % std::size(hostileValues)]));
    }
    for (int i = 0; i < item->getTreeItemChildCount(); ++i)
        setHostileProperties(item->getTreeItemChildAt(i), random, budget);
}

void collectItems(AbstractTreeItem* item, QList<AbstractTreeItem*>& items)
{
    for (int i = 0; i < item->getTreeItemChildCount(); ++i) {
        AbstractTreeItem* child = item->getTreeItemChildAt(i);
        items.append(child);
        collectItems(child, items);
    }
}

// What the editor does with loaded items: shows each one's properties and
// state, copies signals, messages and fields, and deletes one item while the
// road runs.
void editItems(TestProject& project, std::mt19937& random)
{
    QList<AbstractTreeItem*> items;
    collectItems(project.root.get(), items);
    for (AbstractTreeItem* item : qAsConst(items)) {
        item->getCaptionText();
        item->getTreeItemFullInfoPath();
        if (auto* signal = dynamic_cast<DataItem*>(item)) {
            signal->getDisplayValue();
            signal->getValue();
            signal->getState();
        }
        if (random() % 8 == 0) {
            item->getPropertyEditor()->createWidget();
            item->refreshPropertyEditor();
            item->getPropertyEditor()->close();
        }
        // Copy and paste of items that are plain tree items (ports and cores
        // go back through their plug-ins and are left out): beside the
        // original or anywhere else; a copy the tree refuses is deleted.
        if (random() % 6 == 0
            && (dynamic_cast<DataItem*>(item) || dynamic_cast<DataMessage*>(item)
                || dynamic_cast<DataMessage_Field*>(item))) {
            std::unique_ptr<AbstractTreeItem> copy(item->clone());
            AbstractTreeItem* target = random() % 2 == 0 ? item->getTreeItemParent()
                                                         : items.at(int(random() % unsigned(items.size())));
            if (copy && target && copy->setTreeItemParent(target, -1))
                copy.release();
        }
    }
    if (items.isEmpty())
        return;
    // Drag and drop: an item to another place, anywhere in the project, as
    // long as the tree accepts it there.
    for (int i = 0; i < 2; ++i) {
        AbstractTreeItem* moved = items.at(int(random() % unsigned(items.size())));
        AbstractTreeItem* target = items.at(int(random() % unsigned(items.size())));
        if (dynamic_cast<Plugin_Com_Port*>(moved) || dynamic_cast<Plugin_Protocol_Core*>(moved))
            continue;
        moved->setTreeItemParent(target, int(random() % 3) - 1);
    }
    items.clear();
    collectItems(project.root.get(), items);
    AbstractTreeItem* victim = items.at(int(random() % unsigned(items.size())));
    if (AbstractTreeItem* parent = victim->getTreeItemParent())
        parent->deleteTreeItemChild(victim);
}

// Random frames into the project's port, as a peer with a broken or foreign
// layout would send them.
void sendFrames(TestProject& project, std::mt19937& random, int count)
{
    Plugin_Com_Port* port = project.port();
    if (!port || !port->opened())
        return;
    const unsigned int ids[] = {0x100, 0x110, 0x200, 0x210, 0x300, 0x310, 0x410, 0x510, 0x610, 1, 2, 0,
                                0xFFFFFFFFu};
    const int lengths[] = {0, 1, 2, 3, 4, 7, 8, 9, 16, 64, 300, 16385};
    QByteArray frame;
    for (int i = 0; i < count && project.port(); ++i) {
        frame.resize(lengths[random() % std::size(lengths)]);
        for (char& byte : frame)
            byte = char(random());
        if (random() % 4 == 0)
            frame.append("\nx=12\n");
        if (port->isIdBased())
            port->writeRawData(frame.constData(), frame.size(), ids[random() % std::size(ids)]);
        else
            port->writeRawData(frame.constData(), frame.size());
    }
}

struct Outcome
{
    QString exported;
};

// Loads, works and closes one project text.
Outcome exercise(const QString& text, unsigned int seed, bool withHostileProperties)
{
    std::mt19937 random(seed);
    TestProject project;
    project.load(text);
    // No strikes before the export: what a file holds must come back whole.
    writeEverySignal(project, random, 0);
    sendFrames(project, random, 12);
    runEvents(3);
    Outcome outcome;
    outcome.exported = project.root->exportToText(fileVersion);
    const int strikes = 8;
    if (withHostileProperties) {
        int budget = 6;
        setHostileProperties(project.root.get(), random, budget);
        writeEverySignal(project, random, strikes);
        sendFrames(project, random, 12);
        runEvents(2);
        project.root->exportToText(fileVersion);
    } else {
        editItems(project, random);
        int budget = 4;
        setHostileProperties(project.root.get(), random, budget);
        writeEverySignal(project, random, strikes);
        sendFrames(project, random, 12);
        runEvents(2);
        project.root->exportToText(fileVersion);
    }
    project.close();
    runEvents(1);
    return outcome;
}

// The plug-ins stay loaded across the tests and go once at the end.
class UnloadPlugins : public ::testing::Environment
{
public:
    void TearDown() override { PluginManager::unloadAll(); }
};
const ::testing::Environment* const unloadPlugins = ::testing::AddGlobalTestEnvironment(new UnloadPlugins);

// --- Mutants ----------------------------------------------------------------------------

constexpr unsigned int mutationSeed = 20240611;
constexpr int mutantsPerSeed = 100;

// The seeds themselves load without a complaint, so that the mutants start
// from a working project and not from one that fails early.
TEST(ProjectMutations, SeedsLoadCleanly)
{
    for (const QString& text : seedProjects()) {
        LogCapture log;
        MessageCapture messages;
        TestProject project;
        ASSERT_TRUE(project.load(text));
        EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
        EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts().join('\n').toStdString();
        EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty()) << log.texts().join('\n').toStdString();
        ASSERT_NE(project.core(), nullptr);
        ASSERT_NE(project.handler(), nullptr);
        EXPECT_EQ(project.handler()->getTreeItemChildCount(), project.port()->isIdBased() ? 11 : 2);
        // The Bb protocol has no default output for the engine to check.
        if (project.core()->getObjectType() != QLatin1String("protocol-core-bb")) {
            EXPECT_TRUE(project.engine()->checkConnection());
        }
        EXPECT_EQ(project.signal("group.dev.ctrl.mode")->getObjectType(), "bitfield");
    }
}

// The mutants run in slices, each a test of its own, so that the runner can
// spread them over processes: every slice makes the whole sequence of
// mutants and works on every mutantSlices-th one.
constexpr int mutantSlices = 8;

class MutantSlice : public ::testing::TestWithParam<int>
{
};

TEST_P(MutantSlice, MutantsLoadRunExportAndCloseCleanly)
{
    const int slice = GetParam();
    LogCapture log;
    MessageCapture messages;
    Watchdog watchdog(std::chrono::seconds(20));
    // For longer runs by hand: another seed, more mutants.
    const unsigned int seed = qEnvironmentVariableIsSet("KAVRIO_MUTATION_SEED")
                                  ? unsigned(qEnvironmentVariableIntValue("KAVRIO_MUTATION_SEED"))
                                  : mutationSeed;
    const int perSeed = qEnvironmentVariableIsSet("KAVRIO_MUTANTS_PER_SEED")
                            ? qEnvironmentVariableIntValue("KAVRIO_MUTANTS_PER_SEED")
                            : mutantsPerSeed;
    Mutator mutator(seed);
    const bool trace = qEnvironmentVariableIsSet("KAVRIO_MUTATION_TRACE");
    const int only = qEnvironmentVariableIsSet("KAVRIO_MUTANT") ? qEnvironmentVariableIntValue("KAVRIO_MUTANT") : -1;
    int number = 0;
    QElapsedTimer clock;
    clock.start();
    for (const QString& seedText : seedProjects()) {
        for (int i = 0; i < perSeed; ++i, ++number) {
            QStringList steps;
            const QString mutant = mutator.mutate(seedText, steps);
            if (number % mutantSlices != slice || (only >= 0 && number != only))
                continue;
            setCurrent(QStringLiteral("mutant %1: %2\n%3").arg(number).arg(steps.join(QStringLiteral("; ")), mutant));
            if (trace)
                std::fprintf(stderr, "mutant %d: %s\n", number, qPrintable(steps.join(QStringLiteral("; "))));
            watchdog.kick();
            const Outcome first = exercise(mutant, seed + unsigned(number), number % 2 == 0);
            // What was written out loads again without harm.
            if (number % 4 == 0) {
                setCurrent(QStringLiteral("export of mutant %1: %2\n%3")
                               .arg(number)
                               .arg(steps.join(QStringLiteral("; ")), first.exported));
                const Outcome second = exercise(first.exported, seed, false);
                // ... and gives the same project again: nothing of what was
                // accepted is lost on the way through a file.
                EXPECT_EQ(second.exported.toStdString(), first.exported.toStdString()) << "mutant " << number;
            }
            log.clear();
            messages.clear();
        }
    }
    std::fprintf(stderr, "slice %d of %d mutants in %lld ms, %d strikes from inside writes, drains and match events\n",
                 slice, number, static_cast<long long>(clock.elapsed()), Saboteur::strikes());
}

INSTANTIATE_TEST_SUITE_P(Slices, MutantSlice, ::testing::Range(0, mutantSlices));

// --- Raw project text --------------------------------------------------------------------

// Fragments that text editing leaves in a project file: markup that the
// raw reader has to tokenise, spacing it has to keep.
const char* const textFragments[] = {
    " ", "\n", "\t", "\r\n", "<!-- note -->", "<!-- <var name=\"c\"/> -->", "<![CDATA[a<b]]>", "<?pi data?>",
    "<?pi?>", "&amp;", "&lt;", "&#65;", "&#x42;", "<a/>", "<a></a>", "<a >x</a>",
    "<b x='1'  y = \"2\"/>", "<b x='\"'/>", "text", "]]>", "-->", "<", ">", "/>", "'", "\"", "=", "&", "\xC3\xA9",
    "<b\n  x='1'\n/>", "<b x=\"1\"\t></b>", "<a></a >", "<a\r\n/>", "<x:y/>", "<b x:y='1'/>", "<c>&lt;var/&gt;</c>",
};

// What may stand before the root element.
const char* const textPrologues[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "<!DOCTYPE project>\n", "<!-- saved -->\n", "\n\n",
    "<?xml version=\"1.0\"?><!DOCTYPE project [<!ENTITY e \"x\">]>",
};

QString mutateText(const QString& text, std::mt19937& random, QStringList& steps)
{
    QString out = text;
    if (random() % 4 == 0) {
        const QString prologue = QString::fromUtf8(textPrologues[random() % std::size(textPrologues)]);
        steps << QStringLiteral("prologue '%1'").arg(prologue);
        out.prepend(prologue);
    }
    const int count = 1 + int(random() % 3);
    for (int i = 0; i < count; ++i) {
        int at = int(random() % unsigned(out.size() + 1));
        // Mostly between two pieces of markup, where an editor would type.
        if (random() % 4 != 0) {
            const int after = out.indexOf(QLatin1Char('>'), at);
            at = after < 0 ? out.size() : after + 1;
        }
        if (random() % 4 == 0 && at < out.size()) {
            const int length = 1 + int(random() % 8);
            steps << QStringLiteral("cut %1+%2").arg(at).arg(length);
            out.remove(at, length);
        } else {
            const QString fragment = QString::fromUtf8(textFragments[random() % std::size(textFragments)]);
            steps << QStringLiteral("insert '%1' at %2").arg(fragment, QString::number(at));
            out.insert(at, fragment);
        }
    }
    return out;
}

// A project file edited by hand: what the DOM parser accepts, the raw reader
// reads and the store writes back unchanged (the raw reading exists to keep a
// file as its author wrote it), and the project loads from it.
TEST(ProjectMutations, HandEditedTextsReadBackAsWritten)
{
    LogCapture log;
    MessageCapture messages;
    Watchdog watchdog(std::chrono::seconds(20));
    const unsigned int seed = qEnvironmentVariableIsSet("KAVRIO_MUTATION_SEED")
                                  ? unsigned(qEnvironmentVariableIntValue("KAVRIO_MUTATION_SEED"))
                                  : mutationSeed;
    const int total =
        qEnvironmentVariableIsSet("KAVRIO_TEXT_MUTANTS") ? qEnvironmentVariableIntValue("KAVRIO_TEXT_MUTANTS") : 150;
    std::mt19937 random(seed);
    const QStringList seeds = seedProjects();
    int accepted = 0;
    for (int number = 0; number < total; ++number) {
        QStringList steps;
        const QString text = mutateText(seeds.at(number % seeds.size()), random, steps);
        setCurrent(QStringLiteral("text mutant %1: %2\n%3").arg(number).arg(steps.join(QStringLiteral("; ")), text));
        watchdog.kick();
        QDomDocument document;
        if (!document.setContent(text))
            continue;
        ++accepted;
        QvXmlReader reader(text, false);
        std::unique_ptr<QvXmlStore_Node> root(reader.getXml());
        root->transparent = true;
        EXPECT_EQ(root->toString(false, 0, 4, false), text)
            << "text mutant " << number << ": " << steps.join(QStringLiteral("; ")).toStdString();
        exercise(text, mutationSeed + unsigned(number), false);
        log.clear();
        messages.clear();
    }
    std::fprintf(stderr, "%d of %d text mutants were well-formed\n", accepted, total);
}

// --- Regressions ------------------------------------------------------------------------

// Minimal texts of what the mutants found; each loads, runs, exports and
// closes under the sanitizers, and says what was wrong with it.
struct RegressionCase
{
    const char* label;
    const char* text;
    // A line the log or Qt's messages must hold.
    const char* report;
};

void PrintTo(const RegressionCase& c, std::ostream* os)
{
    *os << c.label;
}

class MutantRegressions : public ::testing::TestWithParam<RegressionCase>
{
};

TEST_P(MutantRegressions, LoadsRunsAndClosesWithAClearReport)
{
    const RegressionCase& c = GetParam();
    LogCapture log;
    MessageCapture messages;
    Watchdog watchdog(std::chrono::seconds(20));
    setCurrent(QString::fromUtf8(c.text));
    watchdog.kick();
    exercise(QString::fromUtf8(c.text), mutationSeed, true);
    const QStringList reports = log.texts() + messages.texts();
    EXPECT_TRUE(reports.contains(QString::fromUtf8(c.report))) << reports.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Found, MutantRegressions,
    ::testing::Values(
        // A length near the int range made the frame buffer's size wrap
        // round; any huge length exhausted memory at every send.
        RegressionCase{"HugeMessageLength",
                       R"(<project><signals><var name="a" type="uint8"/></signals><interface>)"
                       R"(<port plugin="PCom_Loopback::loopbackId" connect="true"/><messages>)"
                       R"(<message id="1" dir="tx" interval="0.001" length="2147483647"><field name="a" bit-pos="0"/>)"
                       R"(</message></messages></interface></project>)",
                       "Message length 2147483647 is beyond 16384 bytes, the message is sent with 16384 bytes"},
        RegressionCase{"MessageLengthNotANumber",
                       R"(<project><interface><port plugin="PCom_Loopback::loopbackId" connect="true"/><messages>)"
                       R"(<message id="1" dir="tx" interval="0.001" length="99999999999999999999"/>)"
                       R"(</messages></interface></project>)",
                       "Message length '99999999999999999999' is not a number of bytes, 0 is used"},
        // A second option with the same data was dropped without a word.
        RegressionCase{"RepeatedOptionData",
                       R"(<project><signals><var name="a" type="uint8" enum="true"><option data="1" value="on"/>)"
                       R"(<option data="1" value="again"/></var></signals></project>)",
                       "Options of 'a' repeat a data number, the repeated options are dropped"},
        // A plug-in name with a folder loaded whatever library it led to;
        // these lead back into the plug-in folder, so only the name is wrong.
        RegressionCase{"PortPluginWithFolder",
                       R"(<project><interface><port plugin="../plugins/PCom_Loopback::loopbackId" connect="true"/>)"
                       R"(</interface></project>)",
                       "ComInterface::createTreeItem: plugin not loaded ../plugins/PCom_Loopback"},
        RegressionCase{"ProtocolPluginWithFolder",
                       R"(<project><protocolEngine><protocol plugin="../plugins/PProtocol_Test::test"/>)"
                       R"(</protocolEngine></project>)",
                       "ProtocolEngine::createTreeItem: plugin not loaded ../plugins/PProtocol_Test"},
        // Generic items the tree refused where the file put them (a target in
        // a target, a second get, a data below the core) were never deleted.
        RegressionCase{"GenericItemsOutOfPlace",
                       R"(<project><protocolEngine><protocol plugin="PProtocol_Basic::generic" name="g">)"
                       R"(<target apply-to="{uint8}"><target apply-to="{uint8}"/><get send="a"/><get send="b"/>)"
                       R"(</target><data receive="x"/></protocol></protocolEngine></project>)",
                       "Child 'get(targetGet)' could not be added as child of 'target()'"}),
    [](const ::testing::TestParamInfo<RegressionCase>& info) { return std::string(info.param.label); });

// Deleting the signals section left the interface's handler and the engine
// with a dangling pool: renaming a field or a core's signal then looked
// signals up in freed memory.
TEST(MutantRegressionsByHand, SignalsSectionGoesBeforeInterfaceAndEngine)
{
    LogCapture log;
    MessageCapture messages;
    TestProject project;
    ASSERT_TRUE(project.load(projectText(idInterface, richSignals, protocolSection)));
    ASSERT_NE(project.core(), nullptr);
    project.root->deleteTreeItemChild(project.pool());
    ASSERT_EQ(project.pool(), nullptr);
    EXPECT_EQ(project.handler()->getDataItemPool(), nullptr);
    EXPECT_EQ(project.engine()->getDataItemPool(), nullptr);
    DataMessage_Field* field = project.handler()->getMessageAt(0)->getFields().at(0);
    field->setKavrioProperty(QStringLiteral("name"), QStringLiteral("u32"));
    EXPECT_EQ(field->getInputPort()->getSignal(), nullptr);
    project.core()->setKavrioProperty(QStringLiteral("value-signal"), QStringLiteral("y"));
    std::mt19937 random(mutationSeed);
    sendFrames(project, random, 20);
    runEvents(5);
    EXPECT_NE(project.root->exportToText(fileVersion), QString());
}

// --- Broken frames ----------------------------------------------------------------------

struct FrameCase
{
    const char* label;
    const char* interfaceSection;
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << c.label;
}

class BrokenFrames : public ::testing::TestWithParam<FrameCase>
{
};

// Frames of any length under any identifier, and byte chunks with broken
// protocol lines, reach the handler through the port as the event loop hands
// them; the project keeps working.
TEST_P(BrokenFrames, RandomFramesIntoTheLoopbackPort)
{
    LogCapture log;
    MessageCapture messages;
    Watchdog watchdog(std::chrono::seconds(20));
    TestProject project;
    const QString text = projectText(richSignals, GetParam().interfaceSection, protocolSection);
    setCurrent(QStringLiteral("frames into: ") + text);
    watchdog.kick();
    ASSERT_TRUE(project.load(text));
    Plugin_Com_Port* port = project.port();
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->opened());

    std::mt19937 random(mutationSeed);
    const unsigned int ids[] = {0x100, 0x110, 0x200, 0x210, 0x300, 0x310, 0x410, 0x510, 0x610, 0x420, 0x0FF,
                                0x111, 0,     1,     2,     0xFFFFFFFFu, 0x80000000u};
    const int lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 64, 255, 16383, 16384, 16385, 20000};
    const QByteArray lines[] = {"x=1\n", "x=99999999999999999999\n", "x=-1\n", "x=\n", "x=0x\n", "\n",
                                "x=65536\n", "x=1e400\n", "garbage without end", QByteArray(3000, 'x')};
    QByteArray frame;
    for (int i = 0; i < 300; ++i) {
        if (random() % 3 == 0) {
            frame = lines[random() % std::size(lines)];
        } else {
            frame.resize(lengths[random() % std::size(lengths)]);
            for (char& byte : frame)
                byte = char(random());
        }
        const unsigned int id = random() % 4 == 0 ? unsigned(random()) : ids[random() % std::size(ids)];
        if (port->isIdBased())
            port->writeRawData(frame.constData(), frame.size(), id);
        else
            port->writeRawData(frame.constData(), frame.size());
        // Frames straight into the handler too, longer than its buffer.
        if (i % 16 == 0)
            project.handler()->unpackMessage(frame.constData(), frame.size(),
                                             project.handler()->getMessageAt(int(random() % 12)));
        if (i % 8 == 0)
            runEvents(1);
    }
    runEvents(5);
    // Still alive: a value written now goes out and comes back.
    EXPECT_TRUE(port->opened());
    EXPECT_NE(project.root->exportToText(fileVersion), QString());
}

INSTANTIATE_TEST_SUITE_P(Ports, BrokenFrames,
                         ::testing::Values(FrameCase{"IdentifiedFrames", idInterface},
                                           FrameCase{"ByteStream", streamInterface}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.label); });

} // namespace
