#ifndef DRAGWATCH_H
#define DRAGWATCH_H

// Records every drag that ran while it lives. Offscreen a drag ends at once
// and Qt deletes it later; it is recorded as it goes, with its source, hot
// spot and payload.
#include <QCoreApplication>
#include <QDrag>
#include <QEvent>
#include <QList>
#include <QMimeData>
#include <QPoint>
#include <QPointer>

class DragWatch : public QObject
{
public:
    struct Drag
    {
        QPointer<QObject> source;
        QPoint hotSpot;
        QStringList formats;
        QByteArray payload;
    };

    DragWatch() { QCoreApplication::instance()->installEventFilter(this); }

    // The drags that ended meanwhile; Qt deletes them in the next passes.
    const QList<Drag>& drags()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return seen;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DeferredDelete) {
            if (auto* drag = qobject_cast<QDrag*>(watched)) {
                Drag record{drag->source(), drag->hotSpot(), {}, {}};
                if (const QMimeData* data = drag->mimeData()) {
                    record.formats = data->formats();
                    if (!record.formats.isEmpty())
                        record.payload = data->data(record.formats.first());
                }
                seen.append(record);
            }
        }
        return false;
    }

private:
    QList<Drag> seen;
};

#endif // DRAGWATCH_H
