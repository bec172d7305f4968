#ifndef KAVRIOTEST_FILESIZEDRIVER_H
#define KAVRIOTEST_FILESIZEDRIVER_H

#include "TestInterface.h"

#include <QObject>

// Stands in for the program's optional test plug-in and drives the program
// a test starts under a small file size limit. As soon as the program's
// event loop runs, it chooses "Run test" itself; runTest then ticks the
// project's logger, waits until the logger has stopped, saves the project,
// prints the log dock's text on standard output and closes the window.
class KavrioTest_FileSizeDriver : public QObject, public TestInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TestInterface_iid)
    Q_INTERFACES(TestInterface)

public:
    void runTest() override;
};

#endif // KAVRIOTEST_FILESIZEDRIVER_H
