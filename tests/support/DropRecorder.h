#ifndef DROPRECORDER_H
#define DROPRECORDER_H

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

// Calls back whenever a drop reaches a widget, before the widget takes it.
class DropRecorder : public QObject
{
public:
    explicit DropRecorder(std::function<void()> onDrop)
        : onDrop(std::move(onDrop))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Drop)
            onDrop();
        return false;
    }

private:
    std::function<void()> onDrop;
};

#endif // DROPRECORDER_H
