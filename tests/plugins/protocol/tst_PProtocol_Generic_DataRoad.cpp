// The Generic protocol end to end on the data road, in one project-shaped
// file: a loopback byte-stream port hands back what the interface writes, so
// a value written into one signal leaves as its set line, comes back and is
// decoded into another signal; a line nothing decodes reaches default-receive
// byte-exact. The project's export loads again and exports the same text.
#include "GenericFixture.h"

#include "PProtocol_Generic_Core.h"
#include "ProtocolEngine.h"
#include "Version.h"
#include "WaitLimits.h"

#include <QCoreApplication>

#include <functional>

namespace {

// Lets the event loop run until the condition holds; false after the limit
// (a guard against a hang, not a speed check).
bool waitFor(const std::function<bool()>& done, int limitMs = waitLimitMs)
{
    return waitUntil(done, limitMs);
}

const QString roadProject = QStringLiteral(R"P(<project>
  <signals>
    <var type="char" name="rx"/>
    <var type="char" name="tx"/>
    <var type="char" name="other"/>
    <var type="device" name="d">
      <var type="uint8" name="t1"/>
      <var type="uint16" name="t2"/>
    </var>
  </signals>
  <interface>
    <port plugin="PCom_Loopback::loopbackStream" connect="true"/>
    <messages>
      <message id="1" dir="tx" interval="0.002" stream="true" send-on-new-data="true">
        <field name="tx" buffer="256"/>
      </message>
      <message id="2" dir="rx" stream="true">
        <field name="rx"/>
      </message>
    </messages>
  </interface>
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::generic" name="gen" data-in="rx" data-out="tx" default-receive="other" eol="\r\n">
      <target apply-to="{uint8:d\.t1}">
        <set send="SET {device.name}.t2={:value}\r\n"/>
      </target>
      <target apply-to="{uint16:d\..*}">
        <data receive="SET (d)\.(t[0-9])=([0-9]+)" var="{device.name},{.name},{:value}" signal="{device.name}\{.name}" set="{:value}" info="echo"/>
      </target>
    </protocol>
  </protocolEngine>
</project>)P");

using DataRoad = GenericFixture;

TEST_F(DataRoad, SignalTravelsAsItsLineAndComesBackDecoded)
{
    ASSERT_TRUE(loadText(roadProject));
    ASSERT_NE(core(), nullptr);
    ASSERT_NE(project->port(), nullptr);
    EXPECT_TRUE(project->engine()->checkConnection());
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts().join('\n').toStdString();

    RecordingOwner& decoded = owner(QStringLiteral("d.t2"));
    owner(QStringLiteral("d.t1")).write(42);
    ASSERT_TRUE(waitFor([&] { return !decoded.values.isEmpty(); })) << sent().toStdString();
    EXPECT_EQ(decoded.values, QVector<quint64>{42});
    EXPECT_EQ(sent(), QByteArray("SET d.t2=42\r\n"));

    // A line nothing decodes, with a zero byte and bad UTF-8 in it, reaches
    // default-receive as it was sent.
    const QByteArray strange("SET x\0\xff=1\r\n", 11);
    owner(QStringLiteral("tx")).write(strange);
    ASSERT_TRUE(waitFor([&] { return undecoded().size() >= strange.size(); })) << undecoded().toHex().toStdString() << " sent " << sent().toHex().toStdString();
    EXPECT_EQ(undecoded(), strange);
    EXPECT_EQ(decoded.values, QVector<quint64>{42});
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(DataRoad, ExportLoadsAgainAndExportsTheSameText)
{
    ASSERT_TRUE(loadText(roadProject));
    const Version version(2, 38, 0);
    const QString exported = project->root->exportToText(version);
    EXPECT_TRUE(exported.contains(QStringLiteral(R"(plugin="PProtocol_Basic::generic")"))) << exported.toStdString();
    EXPECT_TRUE(exported.contains(QStringLiteral(R"(eol="\r\n")"))) << exported.toStdString();
    EXPECT_TRUE(exported.contains(QStringLiteral(R"(send="SET {device.name}.t2={:value}\r\n")")))
        << exported.toStdString();

    TestProject again;
    ASSERT_TRUE(again.load(exported));
    ASSERT_NE(again.core(), nullptr);
    EXPECT_EQ(again.core()->getObjectType(), QStringLiteral("protocol-core-generic"));
    EXPECT_EQ(again.root->exportToText(version), exported);
}

} // namespace
