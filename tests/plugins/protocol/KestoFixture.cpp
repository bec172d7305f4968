/*
 * Provides the project text for a Kesto core and hands out what the core sends in pieces. The
 * first target serves registers and bitfields with whole frames, the second the one plain signal
 * with bare values. newlySent() remembers how many values of data-out it has handed out, and
 * loadKesto() sets that count back.
 */
#include "KestoFixture.h"

#include "PProtocol_Kesto_Core.h"

QString KestoFixture::kestoProject(const QString& attributes, const QString& spiSignal, const QString& interface)
{
    QString protocolAttributes = attributes;
    // Added only when the caller gave none, since XML allows an attribute once per element.
    if (!protocolAttributes.contains(QLatin1String("get-timeout=")))
        protocolAttributes += QStringLiteral(R"( get-timeout="5")");
    // The xml delimiter is needed because the patterns contain a closing parenthesis followed by a
    // quote, which would end a plain raw string.
    return QStringLiteral(R"xml(<project>
  <signals>
    <var type="char" name="rx"/>
    <var type="char" name="tx"/>
    <var type="char" name="other"/>
    <var type="device" name="ecu">
      <var type="register" name="r05" data-size="16" offset="5">
        <var type="bitfield" name="low" data-size="4" offset="0"/>
      </var>
      <var type="register" name="r06" data-size="16" offset="6"/>
      <var type="register" name="r85" data-size="16" offset="133"/>
      <var type="uint16" name="plain" offset="300"/>
      <var type="register" name="far" data-size="16" offset="65541"/>
    </var>
  </signals>%3
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::kesto" name="k" data-in="rx" data-out="tx" default-receive="other" eol="\n" %1>
      <target apply-to="{register}|{bitfield}">
        <get send="R [mosiRx]\n"/>
        <set send="W [mosiTx]\n"/>
        <data receive="E (.*)" var="frame" signal="" set="" info="echo"/>
        <data receive="S (.*)" var="frame" signal="%2" set="{:value}" info="spi-frame"/>
      </target>
      <target apply-to="{uint16:ecu\.plain}">
        <get send="G plain\n"/>
        <set send="P {:value}\n"/>
        <data receive="P=([0-9]+)" var="{:value}" signal="{device.name:ecu}\{.name:plain}" set="{:value}"/>
      </target>
    </protocol>
  </protocolEngine>
</project>)xml")
        .arg(protocolAttributes, spiSignal, interface);
}

bool KestoFixture::loadKesto(const QString& attributes, const QString& spiSignal)
{
    sentOffset = 0;
    // Fails too when the project loads but holds no Kesto core.
    return loadText(kestoProject(attributes, spiSignal)) && kesto();
}

PProtocol_Kesto_Core* KestoFixture::kesto() const
{
    return coreOf<PProtocol_Kesto_Core>("protocol-core-kesto");
}

QByteArray KestoFixture::newlySent()
{
    // Only the values that came since the last call: long runs stay linear.
    const QList<QByteArray>& values = owner(QStringLiteral("tx")).byteArrays;
    // The offset counts values, not bytes: with 3 of 5 handed out, entries 3 and 4 are joined;
    // with nothing new the result is empty.
    const QByteArray fresh = values.mid(sentOffset).join();
    sentOffset = values.size();
    return fresh;
}
