// libFuzzer target for the script executor: reading a script file, taking
// its lines apart and running them against an open project with signals of
// every kind, GUI items and a protocol core, within the executor's own
// bounds (nesting depth, the line budget of nested runs). The input is cut
// at its first zero byte into two script files, "main.script", which runs,
// and "sub.script", which it may run; a script that opens another project
// is followed by the workbench's project again. A crash, a sanitizer report
// or a hang is a finding.
#include "FuzzWorkbench.h"

#include <cstdint>

namespace {

const char* const projectText = R"xml(<root version="2.38">
  <signals>
    <var name="grp" type="group"><var name="speed" type="uint16"/><var name="temp" type="sint8"/>
      <var name="dev" type="device"><var name="inner" type="uint32"/></var></var>
    <var name="u" type="uint64"/><var name="f" type="float"/><var name="c" type="char"/>
    <var name="rx" type="char"/><var name="tx" type="char"/>
    <var name="reg" type="register" data-size="16"><var name="bf" type="bitfield" data-size="3" offset="2"/></var>
  </signals>
  <layout>
    <label id="labU" data-in="u"/>
    <lineEdit id="edit" data-out="grp.speed"/>
    <checkBox id="check" data-out="reg.bf"/>
  </layout>
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::generic" name="Test" data-in="rx" data-out="tx" eol="\n"/>
  </protocolEngine>
  <config/>
</root>)xml";

FuzzWorkbench* workbench = nullptr;
QString projectPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    workbench = FuzzWorkbench::start(argc, argv);
    projectPath = workbench->path(QStringLiteral("project.Kavrio"));
    workbench->open(projectPath, projectText);
    if (workbench->root()->filePath != projectPath)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const int cut = bytes.indexOf('\0');
    const QString main = workbench->path(QStringLiteral("main.script"));
    if (!FuzzWorkbench::write(main, cut < 0 ? bytes : bytes.left(cut))
        || !FuzzWorkbench::write(workbench->path(QStringLiteral("sub.script")),
                                 cut < 0 ? QByteArray() : bytes.mid(cut + 1)))
        std::abort();
    workbench->root()->runScriptFile(main);
    // Loads the scripts asked for run now.
    QCoreApplication::processEvents();
    if (workbench->root()->filePath != projectPath) {
        workbench->open(projectPath, projectText);
        if (workbench->root()->filePath != projectPath)
            std::abort();
    }
    return 0;
}
