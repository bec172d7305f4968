// The receive path: bytes arriving on data-in in any chunks are cut into
// lines, matched against the data children in order and written into the
// signals they name; lines nothing decodes reach default-receive unchanged.
#include "GenericFixture.h"
#include "LineSplitterReference.h"

#include "PProtocol_Generic_Core.h"
#include "PProtocol_Generic_TargetData.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// "t<n>=<value>" fills d.t<n>.
const QString lineData = QStringLiteral(
    R"P(<data receive="(t[0-9])=([0-9]*)" var="{.name},{:value}" signal="{device.name:d}\{.name}" set="{:value}"/>)P");

QString lineTarget(const QString& data = lineData)
{
    return QStringLiteral(R"P(<target apply-to="{uint8:d\..*}">%1</target>)P").arg(data);
}

struct ChunkCase
{
    const char* label;
    const char* attributes;
    QList<QByteArray> chunks;
    quint64 t1;
    quint64 t2;
    QByteArray undecoded;
};

void PrintTo(const ChunkCase& c, std::ostream* os)
{
    *os << c.label;
}

class Chunks : public GenericFixture, public ::testing::WithParamInterface<ChunkCase>
{
};

TEST_P(Chunks, LinesAreDecodedWhateverTheChunks)
{
    const ChunkCase& c = GetParam();
    ASSERT_TRUE(load(QStringLiteral(R"(name="gen" data-in="rx" data-out="tx" default-receive="other" )")
                         + QString::fromLatin1(c.attributes),
                     lineTarget()));
    for (const QByteArray& chunk : c.chunks)
        receive(chunk);
    EXPECT_EQ(signal(QStringLiteral("d.t1"))->getValue().toULongLong(), c.t1);
    EXPECT_EQ(signal(QStringLiteral("d.t2"))->getValue().toULongLong(), c.t2);
    EXPECT_EQ(undecoded(), c.undecoded);
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, Chunks,
    ::testing::Values(
        ChunkCase{"PendingLineWaits", R"(eol="\n")", {"t1=2", "5\nt2=7\n"}, 25, 7, ""},
        ChunkCase{"StartKey", R"(eol="\n" start-key="#")", {"x=1\n#t1=3\n"}, 0, 0, "x=1\n#t1=3\n"},
        ChunkCase{"NoEolAndNoKeyGoesOnAtOnce", R"(eol="\n" start-key="#")", {"abc"}, 0, 0, "abc"},
        ChunkCase{"KeyedLineWaits", R"(eol="\n" start-key="#")", {"#abc"}, 0, 0, ""},
        // An eol of two bytes split across chunks is still one eol.
        ChunkCase{"SplitEol", R"(eol="\r\n")", {"t1=4\r", "\nt2=5\r", "\n"}, 4, 5, ""},
        ChunkCase{"TwoLinesAfterAPendingOne", R"(eol="\n")", {"t1", "=8\nt2=9\nzz\n"}, 8, 9, "zz\n"},
        // Undecoded lines arrive byte-exact, zero bytes and bad UTF-8
        // included.
        ChunkCase{"UndecodedBytesExact", R"(eol="\n")", {QByteArray("\0\xff\xfe z\n", 6), "t1=1\n"}, 1, 0,
                  QByteArray("\0\xff\xfe z\n", 6)},
        // Without an eol nothing is a line: the bytes go on as they came.
        ChunkCase{"NoEol", "", {"t1=5\n", "t2"}, 0, 0, "t1=5\nt2"},
        // The eol is matched as text, not as expression syntax.
        ChunkCase{"EolWithExpressionCharacters", R"P(eol=")")P", {"t1=6)t2=7)"}, 6, 7, ""},
        ChunkCase{"EolDotIsNoWildcard", R"(eol=".")", {"t1=6xt2=7."}, 0, 0, "t1=6xt2=7."}),
    [](const ::testing::TestParamInfo<ChunkCase>& info) { return std::string(info.param.label); });

// The start key's lines: a keyed receive expression decodes them.
TEST_F(GenericFixture, StartKeyedLinesDecode)
{
    ASSERT_TRUE(load(standardAttributes + QStringLiteral(R"( start-key="#")"),
                     lineTarget(QStringLiteral(R"P(<data receive="#(t[0-9])=([0-9]+)" var="{.name},{:value}" )P"
                                               R"P(signal="{device.name:d}\{.name}" set="{:value}"/>)P"))));
    receive("x=1\n#t1=3\n");
    EXPECT_EQ(signal(QStringLiteral("d.t1"))->getValue().toUInt(), 3u);
    EXPECT_EQ(undecoded(), QByteArray("x=1\n"));
}

TEST_F(GenericFixture, SetTemplateShapesTheDecodedValue)
{
    ASSERT_TRUE(load(standardAttributes,
                     lineTarget(QStringLiteral(R"P(<data receive="(t[0-9])=([0-9]+)" var="{.name},{:value}" )P"
                                               R"P(signal="{device.name:d}\{.name}" set="{:value}0"/>)P"))));
    receive("t1=12\n");
    EXPECT_EQ(signal(QStringLiteral("d.t1"))->getValue().toUInt(), 120u);
}

// A line whose signal path does not resolve goes on to the next data; one
// that no data takes goes to default-receive.
TEST_F(GenericFixture, UnresolvedPathTriesTheNextDataThenDefaultReceive)
{
    ASSERT_TRUE(load(standardAttributes, lineTarget() + QStringLiteral(R"P(
        <target apply-to="{uint8:d\.t2}"><data receive="t9=([0-9]+)" var="{:value}"
          signal="{device.name:d}\{.name:t2}" set="{:value}"/></target>)P")));
    receive("t9=5\nt8=1\nt1=\n");
    EXPECT_EQ(signal(QStringLiteral("d.t2"))->getValue().toUInt(), 5u);
    // An empty value decodes nothing either.
    EXPECT_EQ(undecoded(), QByteArray("t8=1\nt1=\n"));
}

// A receive text that is no valid expression is reported once, when the
// data is prepared, and never per line.
TEST_F(GenericFixture, InvalidReceiveExpressionIsReportedOnce)
{
    ASSERT_TRUE(load(standardAttributes,
                     lineTarget(QStringLiteral(R"P(<data receive="(t[0-9]=(" var="{.name},{:value}" )P"
                                               R"P(signal="{device.name:d}\{.name}" set="{:value}"/>)P")
                                + lineData)));
    ASSERT_NE(data(0, 0), nullptr);
    EXPECT_FALSE(data(0, 0)->isValid());
    const QStringList warnings = messages.texts(QtWarningMsg);
    EXPECT_EQ(warnings.filter(QStringLiteral("receive '(t[0-9]=(' is no valid expression")).size(), 1)
        << warnings.join('\n').toStdString();
    messages.clear();
    receive("t1=1\nt2=2\nzz\n");
    EXPECT_TRUE(messages.texts(QtWarningMsg).isEmpty()) << messages.texts().join('\n').toStdString();
    // The valid data behind it still decodes.
    EXPECT_EQ(signal(QStringLiteral("d.t2"))->getValue().toUInt(), 2u);
    EXPECT_EQ(undecoded(), QByteArray("zz\n"));
}

// A decoded value is not sent back out by the same core's set template.
TEST_F(GenericFixture, DecodedValueIsNotEncodedAgain)
{
    ASSERT_TRUE(load(standardAttributes,
                     lineTarget(QStringLiteral(R"(<set send="S={:value}\n"/>)") + lineData)));
    receive("t1=9\n");
    EXPECT_EQ(signal(QStringLiteral("d.t1"))->getValue().toUInt(), 9u);
    EXPECT_EQ(sent(), QByteArray());
}

} // namespace

// Seeded streams through the whole receive path (data-in signal, core,
// matcher, signals, default-receive) against the independent line splitter
// of the assembler's tests: random lines with zero bytes, bad UTF-8, lines
// beyond the pending cap, random chunkings, eols (empty and two-byte
// included) and start keys. Default-receive must hold exactly the bytes the
// splitter forwards, and each signal the value of the last line it predicts
// decoded, whatever the chunks.
TEST_F(GenericFixture, SeededStreamsDecodeAsTheSplitterSays)
{
    const QList<QByteArray> eols = {"\n", "\r\n", "", "ab", ";"};
    const QList<QByteArray> startKeys = {"", "t", "#"};
    int inputs = 0;
    qint64 bytes = 0;
    for (quint32 seed = 1; seed <= 60; ++seed) {
        QRandomGenerator random(seed);
        const QByteArray eol = eols.at(random.bounded(eols.size()));
        const QByteArray startKey = startKeys.at(random.bounded(startKeys.size()));
        QByteArray escapedEol = eol;
        escapedEol.replace("\r", "\\r").replace("\n", "\\n");
        project = std::make_unique<TestProject>();
        QString attributes = QStringLiteral(R"(name="gen" data-in="rx" data-out="tx" default-receive="other")");
        if (!eol.isEmpty())
            attributes += QStringLiteral(R"( eol="%1")").arg(QString::fromLatin1(escapedEol));
        if (!startKey.isEmpty())
            attributes += QStringLiteral(R"( start-key="%1")").arg(QString::fromLatin1(startKey));
        ASSERT_TRUE(load(attributes, lineTarget())) << "seed " << seed;

        // What decodes: the data child's expression on the line's text up to
        // a zero byte, with a value and a signal that exists.
        const QRegularExpression decodes(QStringLiteral("^(t[12])=([0-9]+)")
                                         + QRegularExpression::escape(QString::fromLatin1(eol)));
        quint64 expected[3] = {0, 0, 0};
        LineSplitterReference reference(eol, startKey, 64 * 1024, [&](const QByteArray& line) {
            const QRegularExpressionMatch match = decodes.match(QString::fromUtf8(line.constData(), int(qstrnlen(line.constData(), uint(line.size())))));
            if (eol.isEmpty() || !match.hasMatch())
                return false;
            expected[match.captured(1).at(1).digitValue()] = match.captured(2).toULongLong();
            return true;
        });

        QByteArray stream;
        const int lines = random.bounded(20, 200);
        for (int i = 0; i < lines; ++i) {
            const int kind = random.bounded(10);
            if (kind < 5) {
                stream += "t" + QByteArray::number(random.bounded(1, 4)) + "=" + QByteArray::number(random.bounded(256));
            } else if (kind < 9) {
                const int length = random.bounded(0, 40);
                for (int k = 0; k < length; ++k)
                    stream += char(random.bounded(256));
            } else {
                stream += QByteArray(random.bounded(60000, 70000), 'y');
            }
            if (random.bounded(8) != 0)
                stream += eol;
        }
        QByteArray forwarded;
        for (int offset = 0; offset < stream.size();) {
            const int limit = random.bounded(3) == 0 ? 2 : 4097;
            const int size = std::min(random.bounded(1, limit), int(stream.size()) - offset);
            const QByteArray chunk = stream.mid(offset, size);
            offset += size;
            reference.feed(chunk);
            receive(chunk);
        }
        for (const LineEvent& event : reference.events()) {
            if (event.kind != LineEvent::Line)
                forwarded += event.bytes;
        }
        ASSERT_TRUE(undecoded() == forwarded) << "seed " << seed;
        EXPECT_EQ(signal(QStringLiteral("d.t1"))->getValue().toULongLong(), expected[1]) << "seed " << seed;
        EXPECT_EQ(signal(QStringLiteral("d.t2"))->getValue().toULongLong(), expected[2]) << "seed " << seed;
        ++inputs;
        bytes += stream.size();
        TearDown();
    }
    std::printf("%d streams, %lld bytes decoded\n", inputs, static_cast<long long>(bytes));
}

// Default-receive naming the data-in signal itself: undecoded lines go back
// into the decoder they came from.
TEST_F(GenericFixture, DefaultReceiveOnDataInDoesNotLoop)
{
    ASSERT_TRUE(load(QStringLiteral(R"(name="gen" data-in="rx" data-out="tx" default-receive="rx" eol="\n")"),
                     lineTarget()));
    receive("zz\nt1=5\nqq");
    EXPECT_EQ(signal(QStringLiteral("d.t1"))->getValue().toULongLong(), 5u);
}
