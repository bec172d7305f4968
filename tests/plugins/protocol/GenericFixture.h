#ifndef GENERICFIXTURE_H
#define GENERICFIXTURE_H

#include "ProtocolFixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class PProtocol_Generic_Core;
class PProtocol_Generic_Target;
class PProtocol_Generic_TargetData;

// A project with a Generic core made by the real plug-in PProtocol_Basic,
// loaded from project-file text the way the workbench loads it. The signals
// are `standardSignals` unless a test gives its own: "rx" (data-in), "tx"
// (data-out) and "other" (default-receive) carry bytes; the device "d" and
// the group "sensors" hold value signals. Slots of the core are invoked by
// name.
class GenericFixture : public ProtocolFixture
{
protected:
    static const QString standardSignals;
    // name="gen" data-in="rx" data-out="tx" default-receive="other" eol="\n"
    static const QString standardAttributes;

    // "<protocol plugin="PProtocol_Basic::generic" ATTRIBUTES>CHILDREN
    // </protocol>" below the signals; false when the project does not load
    // whole.
    bool load(const QString& attributes, const QString& children, const QString& signalsSection = standardSignals);
    // The whole project text.
    bool loadText(const QString& text);

    PProtocol_Generic_Core* core() const;
    PProtocol_Generic_Target* target(int index) const;
    PProtocol_Generic_TargetData* data(int target, int index) const;

    // Bytes written to data-out, and to default-receive, so far.
    QByteArray sent() { return owner(QStringLiteral("tx")).stream(); }
    QByteArray undecoded() { return owner(QStringLiteral("other")).stream(); }
    // Bytes arriving on data-in, one chunk per call.
    void receive(const QByteArray& chunk) { owner(QStringLiteral("rx")).write(chunk); }
    // Sets a property of an item as the property box does.
    static QVariant set(AbstractTreeItem* item, const char* name, const QVariant& value);

    // Texts of Qt messages of one kind that contain the text.
    QStringList messagesWith(QtMsgType type, const QString& text) const;
};

#endif // GENERICFIXTURE_H
