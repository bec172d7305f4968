// What every signal of a project shares with the others: the wiring to the
// project handler looked up once per pair of classes, and the validators of
// its property rows.
#include "DataItemPool.h"
#include "DataItemSint8.h"
#include "DataItemUint16.h"
#include "DataItemUint8.h"
#include "MessageCapture.h"
#include "QtPrinters.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QValidator>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Loads small signal trees from XML into a DataItemPool, changes the signals and compares what the
// handler objects recorded. Handler slots append a tag and the signal's path to a list, while
// handler signals are counted with QSignalSpy. A signal is wired to whatever pool.receiver points
// at when it is configured, and keeps its links to earlier receivers, so the order of setting the
// receiver and configuring matters. The validator test needs no pool: it compares the validator
// pointers of standalone signals, then tries texts at the edges of their ranges.
const Version fileVersion(2, 38, 0);

// Two handlers offering the same members in another order, so that the same
// member has another index in each class; a handler that mixes them up would
// show in the recorded calls.
class FirstHandler : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void onMap(DataItem* signal) { calls << QStringLiteral("map ") + signal->getTreeItemScopePath(); }
    void onUpdateAutoConnect(DataItem* signal) { calls << QStringLiteral("auto ") + signal->getTreeItemScopePath(); }
    void onActionUpdated(DataItem* signal) { calls << QStringLiteral("action ") + signal->getTreeItemScopePath(); }

signals:
    void startEditProperty(AbstractTreeItem* item);
    void stopEditProperty(AbstractTreeItem* item);
};

class SecondHandler : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

signals:
    void stopEditProperty(AbstractTreeItem* item);
    void startEditProperty(AbstractTreeItem* item);

public slots:
    // moc numbers signals before slots, each in declaration order. Relative to its class, onMap is
    // therefore 2 in FirstHandler, while 2 here is this slot: an index carried over from there
    // would record "unrelated".
    void unrelated() { calls << QStringLiteral("unrelated"); }
    void onActionUpdated(DataItem* signal) { calls << QStringLiteral("action ") + signal->getTreeItemScopePath(); }
    void onUpdateAutoConnect(DataItem* signal) { calls << QStringLiteral("auto ") + signal->getTreeItemScopePath(); }
    void onMap(DataItem* signal) { calls << QStringLiteral("map ") + signal->getTreeItemScopePath(); }
};

// Lacks onUpdateAutoConnect and stopEditProperty; its onActionUpdated takes
// other arguments.
class LackingHandler : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void onMap(DataItem* signal) { calls << QStringLiteral("map ") + signal->getTreeItemScopePath(); }
    // The name matches but the signature does not, so a connection to onActionUpdated(DataItem*)
    // is refused and "action" must not turn up in calls.
    void onActionUpdated(int) { calls << QStringLiteral("action"); }

signals:
    void startEditProperty(AbstractTreeItem* item);
};

void load(DataItemPool& pool, const QString& text)
{
    QDomDocument document;
    // ASSERT_TRUE needs a void function and leaves only this one; after a parse failure the
    // calling test runs on with an empty pool.
    ASSERT_TRUE(document.setContent(text));
    const QDomElement section = document.documentElement();
    // Only the root's direct children are handed over; nested signals such as g.b come in with
    // their group.
    for (QDomNode node = section.firstChild(); !node.isNull(); node = node.nextSibling())
        pool.importChildFromXmlX(node, fileVersion, -1);
}

DataItem* find(DataItemPool& pool, const char* path)
{
    QString text = QString::fromLatin1(path);
    return pool.findChildByPath(text);
}

// Drives every link of the signal once.
void driveLinks(DataItem* signal, const char* newName)
{
    signal->setKavrioProperty(QStringLiteral("access"), QStringLiteral("read-only"));
    signal->setMatchEvent(1, QStringLiteral("{reset.gui}"));
    // The rename comes after the two other recorded changes, so those still carry the old path:
    // "auto a", "action a", then "map a2".
    signal->setKavrioProperty(QStringLiteral("name"), QString::fromLatin1(newName));
    signal->notifyStartEditProperty();
    signal->notifyStopEditProperty();
}

// --- Wiring ----------------------------------------------------------------------------------

TEST(SignalWiring, EachLinkReachesItsMemberOnceWhateverTheHandlerClass)
{
    // Locals die in reverse order, so the handlers declared here outlive the pool that points at
    // them.
    FirstHandler first;
    SecondHandler second;
    DataItemPool pool;
    pool.receiver = &first;
    load(pool, QStringLiteral("<signals><var name=\"a\" type=\"uint8\"/><var name=\"g\" type=\"group\">"
                              "<var name=\"b\" type=\"uint16\"/></var></signals>"));
    // The import itself configures each signal, a group before its child.
    EXPECT_EQ(first.calls, (QStringList{"map a", "map g", "map g.b"}));

    // Configured again, with the handler of another class in between: each
    // signal keeps one connection of each link to each handler.
    DataItem* a = find(pool, "a");
    DataItem* b = find(pool, "g.b");
    ASSERT_TRUE(a && b);
    pool.configureTreeItem(a);
    pool.receiver = &second;
    pool.configureTreeItem(b);
    pool.configureTreeItem(b);
    pool.receiver = &first;
    // By now a has been configured three times with first and never with second, b once with first
    // and twice with second. A duplicate connection would show as a doubled call below.
    pool.configureTreeItem(a);

    // Drops the entries left by the import, so that the list holds only what driveLinks causes.
    first.calls.clear();
    QSignalSpy firstStarted(&first, &FirstHandler::startEditProperty);
    QSignalSpy firstStopped(&first, &FirstHandler::stopEditProperty);
    QSignalSpy secondStarted(&second, &SecondHandler::startEditProperty);
    QSignalSpy secondStopped(&second, &SecondHandler::stopEditProperty);
    driveLinks(a, "a2");
    EXPECT_EQ(first.calls, (QStringList{"auto a", "action a", "map a2"}));
    EXPECT_EQ(firstStarted.size(), 1);
    EXPECT_EQ(firstStopped.size(), 1);
    EXPECT_TRUE(second.calls.isEmpty());
    EXPECT_EQ(secondStarted.size(), 0);

    // b was wired to both handlers: each hears it once, at the right member.
    first.calls.clear();
    firstStarted.clear();
    firstStopped.clear();
    driveLinks(b, "b2");
    const QStringList heard{"auto g.b", "action g.b", "map g.b2"};
    EXPECT_EQ(first.calls, heard);
    EXPECT_EQ(second.calls, heard);
    EXPECT_EQ(firstStarted.size(), 1);
    EXPECT_EQ(firstStopped.size(), 1);
    // Stops here on an empty spy, since at(0) below needs a recorded emission.
    ASSERT_EQ(secondStarted.size(), 1);
    EXPECT_EQ(secondStarted.at(0).at(0).value<AbstractTreeItem*>(), b);
    EXPECT_EQ(secondStopped.size(), 1);
}

TEST(SignalWiring, AHandlerLackingMembersIsRefusedInQtsWordsAndTheOtherLinksHold)
{
    LackingHandler handler;
    DataItemPool pool;
    pool.receiver = &handler;
    // Has to exist before load, because the refusals are reported while the import wires the
    // signal.
    MessageCapture messages;
    load(pool, QStringLiteral("<signals><var name=\"a\" type=\"uint8\"/></signals>"));
    const QString reported = messages.texts(QtWarningMsg).join(QLatin1Char('\n'));
    EXPECT_TRUE(reported.contains(QStringLiteral("No such slot LackingHandler::onUpdateAutoConnect(DataItem*)")))
        << reported.toStdString();
    EXPECT_TRUE(reported.contains(QStringLiteral("No such signal LackingHandler::stopEditProperty(AbstractTreeItem*)")))
        << reported.toStdString();
    EXPECT_TRUE(reported.contains(QStringLiteral("No such slot LackingHandler::onActionUpdated(DataItem*)")))
        << reported.toStdString();

    DataItem* a = find(pool, "a");
    ASSERT_TRUE(a);
    pool.configureTreeItem(a);
    handler.calls.clear();
    QSignalSpy started(&handler, &LackingHandler::startEditProperty);
    driveLinks(a, "a2");
    // The access change and the match event find no slot to reach, so of the three recorded
    // changes only the rename is left.
    EXPECT_EQ(handler.calls, QStringList{"map a2"});
    EXPECT_EQ(started.size(), 1);
}

// --- Validators --------------------------------------------------------------------------------

const QValidator* validatorOf(DataItem& signal, const char* row)
{
    const KavrioProperty* property = signal.kavrioProperty(QString::fromLatin1(row));
    // Null stands both for a missing row and for a row without a validator.
    return property ? property->getValidator() : nullptr;
}

bool accepts(const QValidator* validator, const char* text)
{
    QString probe = QString::fromLatin1(text);
    int position = 0;
    // Intermediate counts as refused, and so does a null validator. A refusal therefore proves
    // something only next to an accepted text on the same row, as in the pairs below.
    return validator && validator->validate(probe, position) == QValidator::Acceptable;
}

TEST(SignalValidators, SignalsOfOneRangeShareAValidatorAndEachRangeChecksItsOwn)
{
    // Held by pointer so that it can be destroyed mid-test while the others live on.
    auto firstByte = std::make_unique<DataItemUint8>();
    DataItemUint8 secondByte;
    DataItemUint16 word;
    DataItemSint8 signedByte;

    for (const char* row : {"default", "min", "max"}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(validatorOf(*firstByte, row), validatorOf(secondByte, row));
        EXPECT_NE(validatorOf(secondByte, row), validatorOf(word, row));
        // Both types are one byte wide but range over 0 to 255 and -128 to 127, so sharing by
        // width would fail here.
        EXPECT_NE(validatorOf(secondByte, row), validatorOf(signedByte, row));
    }
    // The rows every signal has share theirs across the types.
    for (const char* row : {"name", "unit", "offset"}) {
        SCOPED_TRACE(row);
        // Without this, two null pointers would compare equal and pass as shared.
        ASSERT_TRUE(validatorOf(word, row));
        EXPECT_EQ(validatorOf(secondByte, row), validatorOf(word, row));
        EXPECT_EQ(validatorOf(signedByte, row), validatorOf(word, row));
    }

    // The signal that made them first goes; the others still check with them.
    firstByte.reset();
    EXPECT_TRUE(accepts(validatorOf(secondByte, "max"), "255"));
    EXPECT_FALSE(accepts(validatorOf(secondByte, "max"), "256"));
    EXPECT_TRUE(accepts(validatorOf(word, "max"), "65535"));
    EXPECT_FALSE(accepts(validatorOf(word, "max"), "65536"));
    EXPECT_TRUE(accepts(validatorOf(signedByte, "min"), "-128"));
    EXPECT_FALSE(accepts(validatorOf(signedByte, "min"), "-129"));
    EXPECT_TRUE(accepts(validatorOf(secondByte, "name"), "speed_1"));
    EXPECT_FALSE(accepts(validatorOf(secondByte, "name"), "speed 1"));
    EXPECT_TRUE(accepts(validatorOf(secondByte, "offset"), "0x1F"));

    // Each signal still has rows of its own.
    secondByte.setKavrioPropertyEnable(QStringLiteral("unit"), false);
    // Both signals use the same validator for "unit", as checked above; the enabled state must not
    // be shared along with it.
    EXPECT_FALSE(secondByte.isKavrioPropertyEnabled(QStringLiteral("unit")));
    EXPECT_TRUE(word.isKavrioPropertyEnabled(QStringLiteral("unit")));
}

} // namespace

#include "tst_SignalSharing.moc"
