#ifndef KAVRIOTEST_WINDOWDRIVER_H
#define KAVRIOTEST_WINDOWDRIVER_H

#include "TestInterface.h"

#include <QObject>

class QSocketNotifier;

// Stands in for the program's optional test plug-in and lets a test drive a
// second program window on the same X display. As soon as the program's
// event loop runs, it chooses "Run test" itself; runTest puts the window
// where KAVRIO_DRIVER_GEOMETRY ("x,y,width,height") says, turns edit mode on,
// shows the tool box and prints "driver: ready". Then it answers one command
// a line on standard input, each with one line on standard output:
//   where <id>  -> "driver: where <id> <x> <y>", the global centre of that
//                  panel item, or "driver: where <id> none"
//   toolbox     -> "driver: toolbox <x> <y>", the centre of the tool box's
//                  empty part
//   save        -> "driver: saved", once the project was saved
//   quit        -> closes the window, which ends the program
// and, on its own, "driver: dragmove <x> <y>" once a drag's move over its
// windows at that global point has been answered.
class KavrioTest_WindowDriver : public QObject, public TestInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TestInterface_iid)
    Q_INTERFACES(TestInterface)

public:
    void runTest() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readCommands();
    void answer(const QString& command);

    QSocketNotifier* input = nullptr;
    QByteArray pending;
};

#endif // KAVRIOTEST_WINDOWDRIVER_H
