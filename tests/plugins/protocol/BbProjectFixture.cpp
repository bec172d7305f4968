/*
 * Builds a project around a Bb core whose output comes back as its input, and runs it one process
 * step at a time. load() comes first and puts the link on the fixture's clock; driveByHand() then
 * holds the timer back, and each tick() runs the core's slot and waits for the loopback. The waits
 * are limited by real time, not by the link's clock.
 */
#include "BbProjectFixture.h"

#include "PProtocol_Bb_Core.h"
#include "PProtocol_Bb_Target.h"

#include <QCoreApplication>
#include <QElapsedTimer>

QString BbProjectFixture::projectText(const Layout& layout)
{
    // One arg call fills %1 to %6, so a percent sign inside an attribute is not taken for a
    // further placeholder.
    return QStringLiteral(R"P(<project>
  <signals>
    <var type="char" name="rx"/>
    <var type="char" name="tx"/>
    <var type="%1" name="src" %2/>
    <var type="%3" name="dst" %4/>
    <var type="char" name="back"/>
    <var type="char" name="echo"/>
    <var type="register" name="reg" data-size="16">
      <var type="bitfield" name="bf" data-size="4" offset="0"/>
    </var>
  </signals>
  <interface>
    <port plugin="PCom_Loopback::loopbackStream" connect="true"/>
    <messages>
      <message id="1" dir="tx" interval="0.001" stream="true" send-on-new-data="true">
        <field name="tx" buffer="4096"/>
      </message>
      <message id="2" dir="rx" stream="true">
        <field name="rx"/>
      </message>
    </messages>
  </interface>
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::bb" name="bb" data-in="rx" data-out="tx" %5>
      <target local-port="1" remote-port="2" signal-in="src" signal-out="echo" %6/>
      <target local-port="2" remote-port="1" signal-in="back" signal-out="dst"/>
    </protocol>
  </protocolEngine>
</project>)P")
        .arg(layout.srcType, layout.srcAttributes, layout.dstType, layout.dstAttributes, layout.coreAttributes,
             layout.sendingTarget);
}

bool BbProjectFixture::load(const Layout& layout)
{
    if (!project->load(projectText(layout)))
        return false;
    if (PProtocol_Bb_Core* bb = core()) {
        // Taken up where the program's clock stands, so that a deadline set
        // while the project loaded keeps its distance.
        clock.set(BbClock::program().now());
        bb->getLink()->clock = &clock;
    }
    return true;
}

PProtocol_Bb_Core* BbProjectFixture::core() const
{
    return coreOf<PProtocol_Bb_Core>("protocol-core-bb");
}

PProtocol_Bb_Target* BbProjectFixture::target(int index) const
{
    return targetOf<PProtocol_Bb_Target>(core(), index);
}

void BbProjectFixture::driveByHand()
{
    // The timer stays (the core wakes it on activity) but never comes due
    // during a test.
    core()->getProcessTimer()->setInterval(3600 * 1000);
    core()->getProcessTimer()->start();
    owner(QStringLiteral("tx"));
    owner(QStringLiteral("rx"));
    settleWire();
}

void BbProjectFixture::tick(int count)
{
    for (int i = 0; i < count; ++i) {
        // The slot by name: the plug-in's code is not linked in.
        QMetaObject::invokeMethod(core(), "onProcessTimer", Qt::DirectConnection);
        settleWire();
    }
}

bool BbProjectFixture::tickUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // The limit is looked at between ticks, so one slow tick can overrun it; a condition
        // already met returns true without a tick.
        if (clock.elapsed() > limitMs)
            return false;
        tick();
    }
    return true;
}

void BbProjectFixture::settleWire()
{
    // Both are references, so the condition below sees the lists grow while the event loop runs.
    // Bytes are compared, not entries, since a stream may cut them differently: three entries of
    // 10 bytes may return as one of 30.
    const QList<QByteArray>& out = owner(QStringLiteral("tx")).byteArrays;
    const QList<QByteArray>& back = owner(QStringLiteral("rx")).byteArrays;
    if (!waitFor([&] { return byteCount(back) >= byteCount(out); }))
        ADD_FAILURE() << "the loopback handed back " << byteCount(back) << " of " << byteCount(out) << " bytes";
}

int BbProjectFixture::byteCount(const QList<QByteArray>& arrays)
{
    int count = 0;
    for (const QByteArray& bytes : arrays)
        count += bytes.size();
    return count;
}
