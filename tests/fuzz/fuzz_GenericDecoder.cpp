// libFuzzer target for the Generic protocol's receive path past the line
// split: the matching of each line against the data children's receive
// expressions and the decoding of the captured values into signals of every
// kind of type, on a project loaded from the real protocol plug-in. The
// input's first line is the receive expression of the first data child; the
// rest arrives on data-in in chunks whose sizes the input picks. A line no
// child decodes must reach default-receive byte-exact, so the bytes that
// reach it can never outnumber those that came in. A crash, a sanitizer
// report, a hang or more undecoded bytes than received aborts.
#include "FuzzHarness.h"
#include "PluginManager.h"
#include "SignalFixtures.h"
#include "TestProject.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

const char* const projectText = R"xml(<project>
  <signals>
    <var type="char" name="rx"/><var type="char" name="tx"/><var type="char" name="other"/>
    <var type="device" name="d">
      <var type="uint8" name="t1"/><var type="sint16" name="s1"/><var type="float" name="f1"/>
      <var type="uint64" name="u1"/><var type="sint32" name="i1"/><var type="char" name="c1"/>
      <var type="register" name="r1" data-size="16"><var type="bitfield" name="b1" data-size="3" offset="2"/></var>
    </var>
  </signals>
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::generic" name="gen" data-in="rx" data-out="tx" default-receive="other" eol="\n">
      <target apply-to="{:d\..*}">
        <data receive="%1" var="{.name},{:value}" signal="{device.name:d}\{.name}" set="{:value}"/>
        <data receive="([a-z][a-z0-9]*)=(.*)" var="{.name},{:value}" signal="{device.name:d}\{.name}" set="{:value}"/>
        <data receive="#([0-9a-fA-Fx]+)" var="{:value}" signal="{device.name:d}\{.name:u1}" set="{:value}"/>
      </target>
    </protocol>
  </protocolEngine>
</project>)xml";

// Lives to the end: Qt's own statics are gone by the time exit handlers run.
QCoreApplication* application = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    application = new QCoreApplication(*argc, *argv);
    // The plug-in table is made by the first load: the exit handler that
    // empties it, before the leak check, must come after it.
    {
        TestProject first;
        if (!first.load(QString::fromLatin1(projectText).arg(QStringLiteral("x"))))
            std::abort();
    }
    std::atexit([] { PluginManager::unloadAll(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size};
    QByteArray expression;
    while (input.size > 0) {
        const char c = char(input.next());
        if (c == '\n')
            break;
        // Only what an attribute can hold.
        if (static_cast<unsigned char>(c) >= 0x20 && expression.size() < 80)
            expression.append(c);
    }
    if (expression.isEmpty())
        expression = "([a-z]+):(-?[0-9.]+)";
    const QString text = QString::fromLatin1(projectText)
                             .arg(QString::fromUtf8(expression).toHtmlEscaped().replace('"', QLatin1String("&quot;")));
    auto project = std::make_unique<TestProject>();
    if (!project->load(text) || !project->core())
        return 0;
    RecordingOwner rx(QStringLiteral("rx"));
    RecordingOwner other(QStringLiteral("other"));
    if (!rx.attach(project->signal(QStringLiteral("rx"))) || !other.attach(project->signal(QStringLiteral("other"))))
        std::abort();
    qint64 received = 0;
    while (input.size > 0) {
        const int length = 1 + input.next() % 64;
        QByteArray chunk;
        while (chunk.size() < length && input.size > 0)
            chunk.append(char(input.next()));
        received += chunk.size();
        rx.write(chunk);
    }
    rx.write(QByteArray("\n"));
    received += 1;
    if (other.stream().size() > received)
        std::abort();
    rx.in.reset();
    rx.out.reset();
    other.in.reset();
    other.out.reset();
    project.reset();
    return 0;
}
