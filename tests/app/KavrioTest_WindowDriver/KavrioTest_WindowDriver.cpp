#include "KavrioTest_WindowDriver.h"

#include "ProgramDriver.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QMainWindow>
#include <QPointer>
#include <QSocketNotifier>
#include <QWindow>

#include <unistd.h>

namespace {

// The panel item of that id: items are named after their ids.
QWidget* panelItem(QMainWindow* window, const QString& id)
{
    for (QWidget* widget : window->findChildren<QWidget*>(id)) {
        if (widget->inherits("Plugin_GuiItem_Widget"))
            return widget;
    }
    return nullptr;
}

void print(const QString& text)
{
    printLine(QStringLiteral("driver: ") + text);
}

QString pointText(const QPoint& point)
{
    return QStringLiteral("%1 %2").arg(point.x()).arg(point.y());
}

[[maybe_unused]] const bool started = runTestOnceTheLoopRuns(QStringLiteral("driver"));

} // namespace

void KavrioTest_WindowDriver::runTest()
{
    QMainWindow* window = programWindow();
    if (!window) {
        print(QStringLiteral("no window"));
        return;
    }
    const QStringList geometry = qEnvironmentVariable("KAVRIO_DRIVER_GEOMETRY").split(QLatin1Char(','));
    if (geometry.size() == 4) {
        window->move(geometry.at(0).toInt(), geometry.at(1).toInt());
        window->resize(geometry.at(2).toInt(), geometry.at(3).toInt());
    }
    QAction* editMode = programAction(window, QStringLiteral("Edit Mode"));
    if (editMode && !editMode->isChecked())
        editMode->trigger();
    if (auto* toolBox = window->findChild<QDockWidget*>(QStringLiteral("toolBox")))
        toolBox->show();
    qApp->installEventFilter(this);
    input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input, &QSocketNotifier::activated, this, &KavrioTest_WindowDriver::readCommands);
    // Ready once what the window queued for its new size and docks is done.
    QMetaObject::invokeMethod(
        this, [] { print(QStringLiteral("ready")); }, Qt::QueuedConnection);
}

bool KavrioTest_WindowDriver::eventFilter(QObject* watched, QEvent* event)
{
    // Said once the move has been handled: the status that answers it is on
    // its way to the drag's source by then.
    if (event->type() == QEvent::DragMove && watched->isWindowType()) {
        const QPoint at = static_cast<QWindow*>(watched)->mapToGlobal(static_cast<QDropEvent*>(event)->pos());
        QMetaObject::invokeMethod(
            this, [at] { print(QStringLiteral("dragmove %1").arg(pointText(at))); }, Qt::QueuedConnection);
    }
    // Said once the program has taken the leave (a cancel, a refused drop's
    // release, or the drag moving out): what it logs is out by then.
    if (event->type() == QEvent::DragLeave && watched->isWindowType()) {
        QMetaObject::invokeMethod(
            this, [] { print(QStringLiteral("dragleave")); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void KavrioTest_WindowDriver::readCommands()
{
    char buffer[256];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        input->setEnabled(false);
        return;
    }
    pending.append(buffer, int(count));
    int end = 0;
    while ((end = pending.indexOf('\n')) >= 0) {
        const QString command = QString::fromUtf8(pending.left(end)).trimmed();
        pending.remove(0, end + 1);
        answer(command);
    }
}

void KavrioTest_WindowDriver::answer(const QString& command)
{
    QPointer<QMainWindow> window = programWindow();
    if (!window) {
        print(QStringLiteral("no window"));
        return;
    }
    if (command.startsWith(QLatin1String("where "))) {
        const QString id = command.mid(6);
        QWidget* item = panelItem(window, id);
        print(QStringLiteral("where %1 %2")
                  .arg(id, item ? pointText(item->mapToGlobal(item->rect().center())) : QStringLiteral("none")));
    } else if (command == QLatin1String("toolbox")) {
        auto* toolBox = window->findChild<QDockWidget*>(QStringLiteral("toolBox"));
        QWidget* list = toolBox ? toolBox->widget() : nullptr;
        // Below the last entry: the part of the list that holds none.
        const QPoint point = list ? list->mapToGlobal(QPoint(list->width() / 2, list->height() - 20)) : QPoint();
        print(QStringLiteral("toolbox %1").arg(pointText(point)));
    } else if (command == QLatin1String("save")) {
        if (QAction* save = programAction(window, QStringLiteral("&Save Configuration...")))
            save->trigger();
        print(QStringLiteral("saved"));
    } else if (command == QLatin1String("quit")) {
        window->close();
    } else {
        print(QStringLiteral("unknown command %1").arg(command));
    }
}
