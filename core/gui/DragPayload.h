#ifndef DRAGPAYLOAD_H
#define DRAGPAYLOAD_H

#include "Version.h"
#include "qvkavrio_export.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QJsonArray>
#include <QPoint>
#include <QString>

class AbstractTreeItem;
class QMimeData;

// What the panel's drags carry, written and read in one place:
// - "application/kavrio-init" (a tool box kind): the kind's template as the
//   XML text of one string variant;
// - "application/kavrio-instance" (a panel item): the item's XML text and
//   the offset of the press in it, then, when there is anything to carry,
//   the line that refuses a move of it (empty when it may move) and what
//   the faces of its items show, a JSON array of one object per item of its
//   subtree in tree order. A reader that stops after the offset (an older
//   program) takes the item as it always did;
// - "application/kavrio-signal" (a signal row): the signal's path, whether
//   it is a single bit, whether it has an enumeration.
// The bytes are those of QDataStream in its default version; other program
// versions and saved drags depend on them.
//
// Any program on the display can offer a drag in these formats, so every
// payload is read with the bounds a project file is read with: its bytes,
// the nesting and the number of its elements and the text its entities add
// (by the reader of every document from outside, QvXmlDomParser, with no
// DOM built until they hold), the lengths its strings claim and the number
// of its face states (counted before they are parsed). A payload that breaks one is refused whole,
// with a line that names the bound. A drag's payload is read once per drag
// (see read()), not at every step of the pointer: another program's data is
// fetched anew from the window system each time it is asked for.
//
// GUI thread only.
class QVKAVRIO_EXPORT DragPayload
{
public:
    static const QString initFormat;
    static const QString instanceFormat;
    static const QString signalFormat;
    // Items and kinds travel as XML text in the project file format of
    // this version.
    static Version itemVersion();

    // The bounds. The depth and the expansion are those of every document
    // from outside (QvXmlDomParser::forDocuments).
    static constexpr int maximumBytes = 16 * 1024 * 1024;
    static constexpr int maximumElements = 65536;
    static constexpr int maximumBusyLength = 4096;
    static constexpr int maximumPathLength = 4096;

    // The payload of one format, read. `refusal` is empty when it was read
    // whole, else the line that says why it was not taken; everything else
    // is empty then.
    struct Item
    {
        QDomDocument document;
        QDomElement element;
        QPoint offset;
        QString busyRefusal;
        QJsonArray faceStates;
        QString refusal;
    };
    struct Signal
    {
        QString path;
        bool singleBit = false;
        bool hasEnumeration = false;
        QString refusal;
    };

    // Writing.
    static QByteArray instanceBytes(const AbstractTreeItem* item, const QString& text, const QPoint& offset,
                                    const QString& busyRefusal);
    static QByteArray templateBytes(const QString& text);
    static QByteArray signalBytes(const QString& path, bool singleBit, bool hasEnumeration);

    // Reading bytes, whatever their source.
    static Item readInstance(const QByteArray& bytes);
    static Item readTemplate(const QByteArray& bytes);
    static Signal readSignal(const QByteArray& bytes);

    // Reading a drag's data. Kept for the drag: this program's own data
    // (a plain QMimeData) is read again only when its bytes change; the data
    // of another program's drag, which Qt keeps in one object for all of
    // them, is read again once a drag enters a window of this program anew,
    // as Qt or the window system's drag protocol tells.
    // A format the data does not hold reads as empty, with no refusal.
    static Item instance(const QMimeData* data);
    static Item templateOf(const QMimeData* data);
    static Signal signalOf(const QMimeData* data);
    // The line refusing the data's payload (the first of its formats that
    // holds one), empty when every payload it carries was read whole.
    static QString refusal(const QMimeData* data);

    // The face states of the item and its subtree in tree order; *any tells
    // whether one of them holds something.
    static void collectFaceStates(const AbstractTreeItem* item, QJsonArray& states, bool* any);
    // Gives each item of the subtree its state, from *next on in tree order.
    static void applyFaceStates(AbstractTreeItem* item, const QJsonArray& states, int* next);
};

#endif // DRAGPAYLOAD_H
