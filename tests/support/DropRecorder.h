#ifndef DROPRECORDER_H
#define DROPRECORDER_H

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

// Calls back whenever a drop (or another drag event: a drag's move) reaches
// an object, before the object takes it.
class DropRecorder : public QObject
{
public:
    explicit DropRecorder(std::function<void()> onDrop, QEvent::Type type = QEvent::Drop)
        : onDrop(std::move(onDrop))
        , type(type)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type)
            onDrop();
        return false;
    }

private:
    std::function<void()> onDrop;
    const QEvent::Type type;
};

#endif // DROPRECORDER_H
