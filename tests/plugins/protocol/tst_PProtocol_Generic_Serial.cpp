// The Generic protocol over a real serial line: a socat pty pair, the serial
// port of PCom_Basic on one end and the test playing the target on the other.
// The peer sends thousands of "\r\n" lines in random chunks; each must land
// in its signal or, undecoded, in default-receive exactly as a plain line
// splitter over the whole stream predicts, however the pty cut the bytes.
// Values written to the signals leave as their set lines, byte-exact.
#include "PtyPair.h"

#include "LogCapture.h"
#include "Plugin_Com_Port.h"
#include "PluginManager.h"
#include "SignalFixtures.h"
#include "TestProject.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

const int valueSignals = 8;

QString projectText(const QString& device)
{
    QString signalList;
    for (int i = 0; i < valueSignals; ++i)
        signalList += QStringLiteral(R"(<var name="t%1" type="uint16"/>)").arg(i);
    return QStringLiteral(R"xml(<root>
  <signals>
    <var name="rxStream" type="char"/><var name="txStream" type="char"/><var name="rxOther" type="char"/>
    %1
  </signals>
  <interface>
    <port plugin="PCom_Basic::com" device="%2" baudrate="115200" connect="true"/>
    <messages>
      <message id="1" dir="rx" stream="true"><field name="rxStream"/></message>
      <message id="2" dir="tx" interval="0.001" stream="true" send-on-new-data="true"><field name="txStream" buffer="65536"/></message>
    </messages>
  </interface>
  <protocolEngine>
    <protocol plugin="PProtocol_Basic::generic" name="serial" data-in="rxStream" data-out="txStream"
              default-receive="rxOther" eol="\r\n">
      <target apply-to="{uint16:t[0-9]}">
        <set send="S {.name}={:value}\r\n"/>
        <data receive="(t[0-9])=([0-9]+)" var="{.name},{:value}" signal="{.name}" set="{:value}"/>
      </target>
    </protocol>
  </protocolEngine></root>)xml")
        .arg(signalList, device);
}

// What a target would say: value lines for the signals, and lines the
// protocol does not know, with bytes a line splitter must pass untouched.
struct PeerStream
{
    QByteArray bytes;
    std::map<int, QVector<quint64>> values;
    QByteArray undecoded;
};

PeerStream makePeerStream(QRandomGenerator& generator, int lines)
{
    PeerStream stream;
    quint64 next = 1;
    for (int i = 0; i < lines; ++i) {
        QByteArray line;
        if (generator.bounded(3) != 0) {
            const int index = generator.bounded(valueSignals);
            // Each value differs from the one before it in its signal.
            const quint64 value = next++ % 60000 + 1;
            line = "t" + QByteArray::number(index) + "=" + QByteArray::number(value) + "\r\n";
            stream.values[index].append(value);
        } else {
            line = "x";
            const int length = generator.bounded(0, 200);
            for (int k = 0; k < length; ++k) {
                char byte = char(generator.bounded(256));
                if (byte == '\r')
                    byte = '\0';
                line.append(byte);
            }
            line += "\r\n";
            stream.undecoded += line;
        }
        stream.bytes += line;
    }
    return stream;
}

} // namespace

TEST(GenericOverSerial, PeerLinesLandWhereALineSplitterSays)
{
    LogCapture log;
    PtyPair pty;
    ASSERT_TRUE(pty.start());
    {
        TestProject project;
        ASSERT_TRUE(project.load(projectText(pty.portPath())));
        ASSERT_NE(project.port(), nullptr);
        ASSERT_TRUE(project.port()->opened());
        ASSERT_NE(project.core(), nullptr);

        std::vector<std::unique_ptr<RecordingOwner>> seen;
        for (int i = 0; i < valueSignals; ++i) {
            seen.push_back(std::make_unique<RecordingOwner>(QStringLiteral("t%1 seen").arg(i)));
            ASSERT_TRUE(seen.back()->attach(project.signal(QStringLiteral("t%1").arg(i))));
        }
        RecordingOwner other(QStringLiteral("rxOther seen"));
        ASSERT_TRUE(other.attach(project.signal(QStringLiteral("rxOther"))));

        QRandomGenerator generator(22);
        const PeerStream stream = makePeerStream(generator, 20000);
        // Independent of the stream itself: a splitter at "\r\n" and the same
        // expression the data child holds.
        int expectedValues = 0;
        for (const auto& entry : stream.values)
            expectedValues += entry.second.size();

        qint64 offset = 0;
        QElapsedTimer guard;
        guard.start();
        auto valuesSeen = [&] {
            int count = 0;
            for (const auto& owner : seen)
                count += owner->values.size();
            return count;
        };
        while ((valuesSeen() < expectedValues || other.stream().size() < stream.undecoded.size())
               && guard.elapsed() < 60000) {
            if (offset < stream.bytes.size()) {
                const qint64 chunk = std::min<qint64>(generator.bounded(1, 4097), stream.bytes.size() - offset);
                offset += pty.peerWrite(stream.bytes.constData() + offset, chunk);
            }
            QCoreApplication::processEvents();
        }
        for (int i = 0; i < valueSignals; ++i)
            EXPECT_EQ(seen[i]->values, stream.values.count(i) ? stream.values.at(i) : QVector<quint64>())
                << "t" << i;
        EXPECT_TRUE(other.stream() == stream.undecoded);

        // Values written to the signals leave as their set lines.
        QByteArray expectedLines;
        for (int k = 0; k < 300; ++k) {
            const int index = generator.bounded(valueSignals);
            const quint64 value = 60001 + quint64(k);
            seen[index]->write(value);
            expectedLines += "S t" + QByteArray::number(index) + "=" + QByteArray::number(value) + "\r\n";
        }
        QByteArray peerGot;
        guard.restart();
        while (peerGot.size() < expectedLines.size() && guard.elapsed() < 20000) {
            QCoreApplication::processEvents();
            peerGot += pty.peerRead();
        }
        EXPECT_TRUE(peerGot == expectedLines) << peerGot.size() << " of " << expectedLines.size() << " bytes";
    }
    PluginManager::unloadAll();
}
