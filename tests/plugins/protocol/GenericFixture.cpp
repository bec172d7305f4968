/*
 * Loads a project around a Generic core and gives tests short ways to its parts. load() wraps
 * protocol attributes and children in project text and hands it to loadText(), which also starts
 * recording the two output signals. The lookups go down from core to target to data entry and keep
 * no pointer between calls.
 */
#include "GenericFixture.h"

#include "PProtocol_Generic_Core.h"
#include "PProtocol_Generic_Target.h"
#include "PProtocol_Generic_TargetData.h"

const QString GenericFixture::standardSignals = QStringLiteral(R"(
  <signals>
    <var type="char" name="rx"/>
    <var type="char" name="tx"/>
    <var type="char" name="other"/>
    <var type="device" name="d" title="dev">
      <var type="uint8" name="t1" title="first"/>
      <var type="uint8" name="t2"/>
      <var type="float" name="f1"/>
      <var type="sint16" name="s1"/>
    </var>
    <var type="group" name="sensors">
      <var type="uint16" name="a"/>
      <var type="uint16" name="b"/>
    </var>
  </signals>)");

// In a raw string the eol value is a backslash and an n, two characters, not a line break.
const QString GenericFixture::standardAttributes =
    QStringLiteral(R"(name="gen" data-in="rx" data-out="tx" default-receive="other" eol="\n")");

bool GenericFixture::load(const QString& attributes, const QString& children, const QString& signalsSection)
{
    return loadText(QStringLiteral(R"(<project>%1
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::generic" %2>%3</protocol>
  </protocolEngine>
</project>)")
                        .arg(signalsSection, attributes, children));
}

bool GenericFixture::loadText(const QString& text)
{
    // Kept instead of returned at once, so the signals that do exist are recorded even after a
    // failed load.
    const bool loaded = project->load(text);
    // The stream signals are recorded from the start.
    for (const char* path : {"tx", "other"})
        if (signal(QString::fromLatin1(path)))
            owner(QString::fromLatin1(path));
    return loaded;
}

PProtocol_Generic_Core* GenericFixture::core() const
{
    return coreOf<PProtocol_Generic_Core>("protocol-core-generic");
}

PProtocol_Generic_Target* GenericFixture::target(int index) const
{
    return targetOf<PProtocol_Generic_Target>(core(), index);
}

PProtocol_Generic_TargetData* GenericFixture::data(int targetIndex, int index) const
{
    // A missing target or an index outside the list gives null; with two entries, 0 and 1 are
    // accepted.
    PProtocol_Generic_Target* parent = target(targetIndex);
    if (!parent || index < 0 || index >= parent->getData().size())
        return nullptr;
    return parent->getData().at(index);
}

QVariant GenericFixture::set(AbstractTreeItem* item, const char* name, const QVariant& value)
{
    return item->setKavrioProperty(QString::fromLatin1(name), value);
}

QStringList GenericFixture::messagesWith(QtMsgType type, const QString& text) const
{
    return messages.texts(type).filter(text);
}
