// libFuzzer target for the project file loader. Each input is written as a
// project file and opened the way the main window opens one (DataMap::load,
// then the actions wired): the nesting scan, the XML parse, the version
// check, the compatibility patches of old files, and every section and item
// built by the real plug-ins, with the after-load scripts. The project is
// closed again before the next input. A crash, a sanitizer report or a hang
// is a finding; a refused file or item is not.
#include "FuzzWorkbench.h"

#include <cstdint>

namespace {

FuzzWorkbench* workbench = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    workbench = FuzzWorkbench::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    workbench->open(workbench->path(QStringLiteral("project.Kavrio")),
                    QByteArray(reinterpret_cast<const char*>(data), int(size)));
    workbench->map->close();
    QCoreApplication::processEvents();
    return 0;
}
