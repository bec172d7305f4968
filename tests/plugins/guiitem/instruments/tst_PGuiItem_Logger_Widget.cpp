// The logger and its channels: the files they write, read back byte for byte
// on the pinned clock, from values of real signals; paths, refusals and
// failures of a full disk, a size limit, a FIFO without a reader and one
// whose reader left; a FIFO or a serial line whose reader stalls, also
// inside a row; channels taken out of a logger that go on receiving values.
#include "InstrumentsFixture.h"

#include "DataItem.h"
#include "EditRefusals.h"
#include "FileSizeLimit.h"
#include "KavrioProperty.h"
#include "LogCapture.h"
#include "PGuiItem_LoggerChannel_Widget.h"
#include "PGuiItem_Logger_Widget.h"
#include "PGuiItem_TimeOfDay.h"
#include "PtyPair.h"
#include "PluginInterface_GuiItem.h"
#include "Signal_PortIn.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QValidator>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include <atomic>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records the lines logged as refusals (the category a window shows in its
// status bar and on standard error) while it lives, and passes every
// message on.
class RefusalCapture
{
public:
    RefusalCapture()
    {
        active = this;
        previous = qInstallMessageHandler(&RefusalCapture::handler);
    }
    ~RefusalCapture()
    {
        qInstallMessageHandler(previous);
        active = nullptr;
    }
    QStringList lines;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (active && context.category && qstrcmp(context.category, editRefusals().categoryName()) == 0)
            active->lines << text;
        if (active && active->previous)
            active->previous(type, context, text);
    }
    static inline RefusalCapture* active = nullptr;
    QtMessageHandler previous = nullptr;
};

// Opens a FIFO for reading, without waiting for a writer, if it is still
// waited for after the limit: a writer blocked in its open then goes on, and
// a test of an open that must not block fails instead of hanging.
class FifoRescue
{
public:
    explicit FifoRescue(const QByteArray& path)
        : thread([this, path] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!condition.wait_for(lock, std::chrono::milliseconds(waitLimitMs), [this] { return done; }))
                reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        })
    {
    }
    ~FifoRescue()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        condition.notify_one();
        thread.join();
        if (reader >= 0)
            ::close(reader);
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    int reader = -1;
    std::thread thread;
};

QTime at(int hour, int minute, int second, int millisecond)
{
    return QTime(hour, minute, second, millisecond);
}

class Logger : public InstrumentsFixture
{
protected:
    // The workbench tells each container which kinds it may hold.
    static void SetUpTestSuite()
    {
        InstrumentsFixture::SetUpTestSuite();
        templateOf(QStringLiteral("logger"))->registerChilds(templates);
    }

    void SetUp() override
    {
        InstrumentsFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        PGuiItem_TimeOfDay::pin(at(9, 5, 3, 7));
    }

    void TearDown() override
    {
        PGuiItem_TimeOfDay::unpin();
        InstrumentsFixture::TearDown();
    }

    // A logger writing to `file` (relative: below the temporary folder,
    // which is its base path).
    PGuiItem_Logger_Widget* newLogger(const QString& file = QStringLiteral("log.txt"))
    {
        auto* logger = dynamic_cast<PGuiItem_Logger_Widget*>(create(QStringLiteral("logger")));
        if (!logger)
            return nullptr;
        QString base = folder.path();
        logger->updateBasePathRecursive(base, false);
        logger->setKavrioProperty(QStringLiteral("path"), file);
        return logger;
    }

    // A channel bound to the signal (none: unbound), placed under the logger
    // when one is given; the logger then owns it.
    PGuiItem_LoggerChannel_Widget* newChannel(PGuiItem_Logger_Widget* logger, const QString& input = QString())
    {
        auto* channel = dynamic_cast<PGuiItem_LoggerChannel_Widget*>(create(QStringLiteral("loggerChannel")));
        if (!channel)
            return nullptr;
        bind(channel, input, QString());
        if (logger) {
            EXPECT_TRUE(channel->setTreeItemParent(logger, -1));
            items.removeOne(channel);
        }
        return channel;
    }

    // Takes the channel out of its logger without deleting it; the fixture
    // deletes it.
    void takeOut(PGuiItem_LoggerChannel_Widget* channel)
    {
        EXPECT_TRUE(channel->setTreeItemParent(nullptr, -1));
        items.append(channel);
    }

    void remove(Plugin_GuiItem_Widget* item)
    {
        items.removeOne(item);
        item->getPlugin()->deleteWidget(item);
    }

    template <class Value>
    void put(const QString& path, Value value)
    {
        writeStamped(path, value, 0);
    }

    QString pathOf(const QString& name) const { return folder.filePath(name); }

    // The file's bytes, as a string so that a failing comparison shows them.
    std::string read(const QString& name = QStringLiteral("log.txt")) const
    {
        QFile file(pathOf(name));
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll().toStdString();
    }

    // The errors in the log box and the refusals a window shows.
    QStringList errors() const { return log.texts(QvLog_Interface::Type_error) + refusals.lines; }

    // What a write beyond the file size limit reports.
    QString tooLarge(const char* after = ". Logging stopped") const
    {
        return QStringLiteral("Can't write file '%1': File too large%2")
            .arg(pathOf(QStringLiteral("log.txt")), QLatin1String(after));
    }

    void clearLines()
    {
        log.clear();
        refusals.lines.clear();
    }

    QTemporaryDir folder;
    LogCapture log;
    RefusalCapture refusals;
};

// The width of the panel the logger gets: less than its channel needs, or
// plenty.
class LoggerWidth : public Logger, public ::testing::WithParamInterface<int>
{
};

} // namespace

// --- Items -------------------------------------------------------------------------------------

TEST_F(Logger, PropertiesWidgetsAndChildKinds)
{
    PGuiItem_Logger_Widget* logger = newLogger(QString());
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->getKavrioProperty("path"), QVariant(QString()));
    KavrioProperty* path = logger->kavrioProperty("path");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->getDocText(), "Path to the file where to store the logged valuesThe path must either be an "
                                  "absolute path, or relative to the directory containing the configuration file.");
    for (const char* name : {"data-in", "data-out", "auto-connect"})
        EXPECT_FALSE(logger->isKavrioPropertyEnabled(name)) << name;
    EXPECT_TRUE(logger->isKavrioPropertyEnabled("layout"));
    // The group box's layout starts in the property's initial direction.
    EXPECT_EQ(logger->getKavrioProperty("layout"), QVariant("vertical"));
    EXPECT_EQ(logger->getChildLayout()->direction(), QBoxLayout::TopToBottom);
    EXPECT_EQ(logger->getAcceptedChildTypes(), QStringList("loggerChannel"));
    EXPECT_EQ(logger->groupBox->objectName(), "__group");
    EXPECT_EQ(logger->getInputWidget(), logger->groupBox);
    EXPECT_EQ(logger->enableCheckBox->objectName(), "__enable");
    EXPECT_EQ(logger->enableCheckBox->text(), "enable / disable logging");
    EXPECT_FALSE(logger->enableCheckBox->isChecked());
    EXPECT_FALSE(logger->isLogging());

    // The path keeps its text, and the editor takes only a file name with
    // an extension.
    EXPECT_EQ(logger->setKavrioProperty("path", "logs\\out.txt"), QVariant("logs\\out.txt"));
    EXPECT_EQ(logger->getPath(), "logs\\out.txt");
    int position = 0;
    QString typed = QStringLiteral("logs\\out");
    EXPECT_NE(path->getValidator()->validate(typed, position), QValidator::Acceptable);
    logger->setKavrioProperty("title", "Run 7");
    logger->reload();
    EXPECT_EQ(logger->groupBox->title(), "Run 7");

    PGuiItem_LoggerChannel_Widget* channel = newChannel(nullptr, "u16");
    channel->setKavrioProperty("title", "Speed");
    channel->reload();
    EXPECT_EQ(channel->valueLabel->text(), "Speed (u16)");
    EXPECT_EQ(channel->valueLabel->objectName(), "__loggerChannel");
    EXPECT_EQ(channel->getValue(), "0");
    EXPECT_EQ(channel->kavrioProperty("enabled")->getDefaultValue(), "disabled");
    EXPECT_EQ(channel->kavrioProperty("update-method")->getDefaultValue(), "on-new-data");
    for (const char* name : {"data-out", "auto-connect"})
        EXPECT_FALSE(channel->isKavrioPropertyEnabled(name)) << name;
    // Just made, with neither a title nor a signal, it names nothing.
    PGuiItem_LoggerChannel_Widget* unbound = newChannel(nullptr);
    unbound->reload();
    EXPECT_EQ(unbound->valueLabel->text(), "");
    unbound->setKavrioProperty("title", "Idle");
    unbound->reload();
    EXPECT_EQ(unbound->valueLabel->text(), "Idle ()");
}

// A channel shows its title, then "title (signal)", side by side in its row,
// with or without room for both.
TEST_P(LoggerWidth, ChannelShowsTitleThenSignalSideBySide)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    PGuiItem_LoggerChannel_Widget* channel = newChannel(logger, "u16");
    channel->setKavrioProperty("title", "Speed");
    channel->reload();
    // No layout around the logger: it gets the width, also one below what
    // its rows would ask for.
    window = std::make_unique<QWidget>();
    logger->setParent(window.get());
    logger->setGeometry(0, 0, GetParam(), 160);
    window->resize(GetParam(), 160);
    window->show();
    QApplication::processEvents();

    auto* title = channel->findChild<QLabel*>(QStringLiteral("__title"));
    ASSERT_NE(title, nullptr);
    QLabel* value = channel->valueLabel;
    EXPECT_EQ(title->text(), "Speed");
    EXPECT_EQ(value->text(), "Speed (u16)");
    ASSERT_TRUE(title->isVisible());
    ASSERT_TRUE(value->isVisible());
    EXPECT_EQ(channel->layout()->indexOf(title), 0);
    EXPECT_EQ(channel->layout()->indexOf(value), 1);
    const QRect titleBox = title->geometry();
    const QRect valueBox = value->geometry();
    EXPECT_GT(titleBox.width(), 0);
    EXPECT_GT(valueBox.width(), 0);
    EXPECT_FALSE(titleBox.intersects(valueBox)) << titleBox.x() << "+" << titleBox.width() << " " << valueBox.x();
    EXPECT_LT(titleBox.right(), valueBox.left());
    // One row: each spans the other's middle height.
    EXPECT_TRUE(titleBox.top() <= valueBox.center().y() && valueBox.center().y() <= titleBox.bottom());
    EXPECT_TRUE(valueBox.top() <= titleBox.center().y() && titleBox.center().y() <= valueBox.bottom());
    // Without room the row is narrower than it asks for; with room neither
    // label is cut.
    if (GetParam() < 400) {
        EXPECT_LT(channel->width(), channel->minimumSizeHint().width());
    } else {
        EXPECT_GE(titleBox.width(), title->sizeHint().width());
        EXPECT_GE(valueBox.width(), value->sizeHint().width());
    }
}

INSTANTIATE_TEST_SUITE_P(PanelWidths, LoggerWidth, ::testing::Values(100, 600));

// A channel without a title keeps the title's place: its label stands in
// the second column, under the titled channel's "title (signal)", not in
// the first column where the titles stand.
TEST_F(Logger, UntitledChannelKeepsItsSignalInTheSecondColumn)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    logger->setKavrioProperty("layout", "vertical");
    PGuiItem_LoggerChannel_Widget* titled = newChannel(logger, "u16");
    titled->setKavrioProperty("title", "Speed");
    PGuiItem_LoggerChannel_Widget* untitled = newChannel(logger);
    logger->reload();
    titled->reload();
    untitled->reload();
    window = std::make_unique<QWidget>();
    logger->setParent(window.get());
    logger->setGeometry(0, 0, 600, 160);
    window->resize(600, 160);
    window->show();
    QApplication::processEvents();

    EXPECT_EQ(untitled->valueLabel->text(), "");
    auto* untitledTitle = untitled->findChild<QLabel*>(QStringLiteral("__title"));
    ASSERT_NE(untitledTitle, nullptr);
    EXPECT_FALSE(untitledTitle->isVisible());
    const int titledValueLeft = titled->valueLabel->mapTo(logger, QPoint()).x();
    const int untitledValueLeft = untitled->valueLabel->mapTo(logger, QPoint()).x();
    const int titleLeft = titled->findChild<QLabel*>(QStringLiteral("__title"))->mapTo(logger, QPoint()).x();
    EXPECT_GT(untitledValueLeft, titleLeft + titled->width() / 4);
    EXPECT_NEAR(untitledValueLeft, titledValueLeft, titled->width() / 10);
}

TEST_F(Logger, RefusesOtherChildrenParentsAndSignals)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    Plugin_GuiItem_Widget* label = create(QStringLiteral("label"));
    EXPECT_FALSE(logger->insertChild(-1, label));
    EXPECT_EQ(errors(), QStringList("PGuiItem_Logger_Widget::insertTreeItemChild(): logger element can only accept "
                                    "logger channel"));
    EXPECT_TRUE(logger->channels.isEmpty());

    Plugin_GuiItem_Widget* group = create(QStringLiteral("group"));
    PGuiItem_LoggerChannel_Widget* channel = newChannel(nullptr, "u8");
    messages.clear();
    EXPECT_FALSE(channel->setTreeItemParent(group, -1));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("'loggerChannel' does not accept '%1' as parent")
                                                     .arg(group->getTreeItemShortInfoPath())));
    EXPECT_FALSE(channel->acceptTreeItemParent(nullptr));
    EXPECT_EQ(channel->logger, nullptr);

    // Once in, a second insertion is refused without a word.
    EXPECT_TRUE(channel->setTreeItemParent(logger, -1));
    items.removeOne(channel);
    clearLines();
    EXPECT_FALSE(logger->insertChild(-1, channel));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(logger->channels.size(), 1);

    // Nothing binds to the logger itself; the channel takes numbers only.
    EXPECT_FALSE(logger->connectInput(signal("f")));
    for (const char* path : {"flag", "text", "grp", "grp.dev", "grp.dev.reg", "grp.dev.reg.field"})
        EXPECT_FALSE(channel->connectInput(signal(path))) << path;
    for (const char* path : {"u8", "u16", "u32", "u64", "s8", "s16", "s32", "s64", "f"})
        EXPECT_TRUE(channel->connectInput(signal(path))) << path;
}

// --- File contents ----------------------------------------------------------------------------

TEST_F(Logger, HeaderLines)
{
    PGuiItem_Logger_Widget* empty = newLogger(QStringLiteral("empty.txt"));
    ASSERT_TRUE(empty->startLogging());
    empty->stopLogging();
    EXPECT_EQ(read("empty.txt"), "time\t\n");

    // Columns titled by the data-in text; an unbound channel's title is empty.
    PGuiItem_Logger_Widget* logger = newLogger();
    newChannel(logger, "u8");
    newChannel(logger);
    newChannel(logger, "grp.dev.reg.field");
    ASSERT_TRUE(logger->startLogging());
    EXPECT_TRUE(logger->isLogging());
    logger->stopLogging();
    EXPECT_FALSE(logger->isLogging());
    EXPECT_EQ(read(), "time\tu8\t\tgrp.dev.reg.field\t\n");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(Logger, RowsOfOneMillisecond)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    newChannel(logger, "u8");
    newChannel(logger, "s16");
    newChannel(logger, "f");
    ASSERT_TRUE(logger->startLogging());

    // Only the middle column gets a value.
    put("s16", qint64(42));
    // Later: two channels in one millisecond share a line, and a second
    // value of one channel replaces its first.
    PGuiItem_TimeOfDay::pin(at(9, 5, 3, 9));
    put("u8", quint64(1));
    put("f", 2.5f);
    put("u8", quint64(3));
    // A quiet pending row waits for the next value...
    PGuiItem_TimeOfDay::pin(at(9, 5, 4, 0));
    put("f", 7.0f);
    EXPECT_EQ(read(), "time\tu8\ts16\tf\t\n");
    PGuiItem_TimeOfDay::pin(at(9, 6, 0, 0));
    put("s16", qint64(-1));
    // ...or for the stop.
    logger->stopLogging();
    EXPECT_EQ(read(), "time\tu8\ts16\tf\t\n"
                      "09:05:03.007\t\t42\t\t\n"
                      "09:05:03.009\t3\t\t2.5\t\n"
                      "09:05:04.000\t\t\t7\t\n"
                      "09:06:00.000\t\t-1\t\t\n");

    // A restart empties the file; values while idle are dropped.
    put("u8", quint64(5));
    ASSERT_TRUE(logger->startLogging());
    logger->stopLogging();
    EXPECT_EQ(read(), "time\tu8\ts16\tf\t\n");
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

TEST_F(Logger, ValueTexts)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    newChannel(logger, "u64");
    newChannel(logger, "s64");
    newChannel(logger, "f");
    ASSERT_TRUE(logger->startLogging());
    const struct
    {
        const char* path;
        QVariant value;
    } values[] = {
        {"u64", QVariant(std::numeric_limits<qulonglong>::max())},
        {"s64", QVariant(qlonglong(-5))},
        {"s64", QVariant(std::numeric_limits<qlonglong>::min())},
        {"f", QVariant(0.1f)},
        {"f", QVariant(1e-5f)},
        {"f", QVariant(123456789.0f)},
        {"f", QVariant(std::numeric_limits<float>::quiet_NaN())},
        {"f", QVariant(-std::numeric_limits<float>::quiet_NaN())},
        {"f", QVariant(std::numeric_limits<float>::infinity())},
        {"f", QVariant(-std::numeric_limits<float>::infinity())},
        {"f", QVariant(-0.0f)},
        {"f", QVariant(100000000.0f)},
        {"f", QVariant(0.0001f)},
        // Exactly halfway between two 8-digit texts: away from zero.
        {"f", QVariant(852538.625f)},
    };
    int millisecond = 0;
    for (const auto& entry : values) {
        PGuiItem_TimeOfDay::pin(at(10, 0, 0, millisecond++));
        if (entry.value.type() == QVariant::ULongLong)
            put(entry.path, quint64(entry.value.toULongLong()));
        else if (entry.value.type() == QVariant::LongLong)
            put(entry.path, qint64(entry.value.toLongLong()));
        else
            put(entry.path, entry.value.value<float>());
    }
    logger->stopLogging();
    EXPECT_EQ(read(), "time\tu64\ts64\tf\t\n"
                      "10:00:00.000\t18446744073709551615\t\t\t\n"
                      "10:00:00.001\t\t-5\t\t\n"
                      "10:00:00.002\t\t-9223372036854775808\t\t\n"
                      "10:00:00.003\t\t\t0.1\t\n"
                      "10:00:00.004\t\t\t9.9999997e-06\t\n"
                      "10:00:00.005\t\t\t1.2345679e+08\t\n"
                      "10:00:00.006\t\t\tnan\t\n"
                      "10:00:00.007\t\t\tnan\t\n"
                      "10:00:00.008\t\t\tinf\t\n"
                      "10:00:00.009\t\t\t-inf\t\n"
                      "10:00:00.010\t\t\t-0\t\n"
                      "10:00:00.011\t\t\t1e+08\t\n"
                      "10:00:00.012\t\t\t9.9999997e-05\t\n"
                      "10:00:00.013\t\t\t852538.63\t\n");
}

// The texts are written without Qt's number formatting: across random bit
// patterns they must equal QString::number's.
TEST_F(Logger, ValueTextsMatchQStringNumber)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    PGuiItem_LoggerChannel_Widget* unsignedColumn = newChannel(logger, "u64");
    PGuiItem_LoggerChannel_Widget* signedColumn = newChannel(logger, "s64");
    PGuiItem_LoggerChannel_Widget* floatColumn = newChannel(logger, "f");
    ASSERT_TRUE(logger->startLogging());
    std::mt19937_64 random(51);
    QByteArray expected = "time\tu64\ts64\tf\t\n";
    for (int row = 0; row < 20000; ++row) {
        const QTime time = QTime::fromMSecsSinceStartOfDay(row);
        PGuiItem_TimeOfDay::pin(time);
        const quint64 bits = random();
        // Small magnitudes too, where digits and exponents change form.
        const quint64 unsignedValue = row % 2 ? bits : bits >> (row % 64);
        const qint64 signedValue = qint64(unsignedValue);
        float floatValue;
        const quint32 floatBits = quint32(bits >> 32);
        std::memcpy(&floatValue, &floatBits, sizeof floatValue);
        if (row % 3 == 0)
            floatValue = float(double(qint64(bits >> 40)) * std::pow(10.0, double(row % 21) - 10.0));
        logger->addValue(unsignedColumn, unsignedValue);
        logger->addValue(signedColumn, signedValue);
        logger->addValue(floatColumn, floatValue);
        expected += time.toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8() + '\t'
            + QString::number(unsignedValue).toUtf8() + '\t' + QString::number(signedValue).toUtf8() + '\t'
            + QString::number(double(floatValue), 'g', 8).toUtf8() + "\t\n";
    }
    logger->stopLogging();
    const QByteArray written = QByteArray::fromStdString(read());
    ASSERT_EQ(written.size(), expected.size());
    const QList<QByteArray> writtenLines = written.split('\n');
    const QList<QByteArray> expectedLines = expected.split('\n');
    for (int line = 0; line < expectedLines.size(); ++line)
        ASSERT_EQ(writtenLines[line].toStdString(), expectedLines[line].toStdString()) << "line " << line;
}

// Each line is stamped with the millisecond of its first value, whichever
// way the clock moves.
TEST_F(Logger, ClockAcrossMidnightAndSetBack)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    newChannel(logger, "u32");
    PGuiItem_TimeOfDay::pin(at(23, 59, 59, 990));
    ASSERT_TRUE(logger->startLogging());
    quint64 value = 1;
    for (const QTime& time : {at(23, 59, 59, 998), at(23, 59, 59, 999), at(0, 0, 0, 0), at(0, 0, 0, 1),
                              at(1, 30, 0, 0), at(0, 30, 0, 0), at(0, 30, 0, 1)}) {
        PGuiItem_TimeOfDay::pin(time);
        put("u32", value++);
    }
    logger->stopLogging();
    EXPECT_EQ(read(), "time\tu32\t\n"
                      "23:59:59.998\t1\t\n"
                      "23:59:59.999\t2\t\n"
                      "00:00:00.000\t3\t\n"
                      "00:00:00.001\t4\t\n"
                      "01:30:00.000\t5\t\n"
                      "00:30:00.000\t6\t\n"
                      "00:30:00.001\t7\t\n");
}

// --- Channels in and out ---------------------------------------------------------------------

TEST_F(Logger, RemovalKeepsColumnsUntilRestart)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    PGuiItem_LoggerChannel_Widget* first = newChannel(logger, "u8");
    newChannel(logger, "u16");
    newChannel(logger, "u32");
    ASSERT_TRUE(logger->startLogging());
    put("u8", quint64(1));
    put("u16", quint64(2));
    put("u32", quint64(3));
    // Taken out while logging: its field stays empty, the others keep theirs.
    PGuiItem_TimeOfDay::pin(at(9, 5, 3, 8));
    takeOut(first);
    EXPECT_EQ(first->logger, nullptr);
    put("u8", quint64(10));
    put("u16", quint64(20));
    put("u32", quint64(30));
    logger->stopLogging();
    EXPECT_EQ(read(), "time\tu8\tu16\tu32\t\n"
                      "09:05:03.007\t1\t2\t3\t\n"
                      "09:05:03.008\t\t20\t30\t\n");

    // After a restart the two remaining columns stand under their titles;
    // the removed channel writes nowhere.
    ASSERT_TRUE(logger->startLogging());
    put("u8", quint64(100));
    put("u32", quint64(300));
    put("u16", quint64(200));
    logger->stopLogging();
    EXPECT_EQ(read(), "time\tu16\tu32\t\n"
                      "09:05:03.008\t200\t300\t\n");

    // And after the logger's deletion the removed channel still receives,
    // into nothing.
    remove(logger);
    put("u8", quint64(1000));
    EXPECT_EQ(first->logger, nullptr);
    EXPECT_EQ(read(), "time\tu16\tu32\t\n"
                      "09:05:03.008\t200\t300\t\n");
}

TEST_F(Logger, InsertionWhileLoggingIsRefusedThenTakesItsPlace)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    newChannel(logger, "u8");
    ASSERT_TRUE(logger->startLogging());
    PGuiItem_LoggerChannel_Widget* late = newChannel(nullptr, "s8");
    // The logger says it takes no channel now, which the tree asks first.
    EXPECT_FALSE(logger->isTreeItemChildEnabled(late));
    messages.clear();
    EXPECT_FALSE(late->setTreeItemParent(logger, 0));
    EXPECT_TRUE(messages.contains(QtCriticalMsg, QStringLiteral("'%1' is not ready to accept 'loggerChannel' as child")
                                                     .arg(logger->getTreeItemShortInfoPath())));
    EXPECT_EQ(late->logger, nullptr);
    put("s8", qint64(-3));
    logger->stopLogging();
    EXPECT_EQ(read(), "time\tu8\t\n");

    // Placed first in the tree, it takes the first column, as it will when
    // the project is opened again.
    EXPECT_TRUE(late->setTreeItemParent(logger, 0));
    items.removeOne(late);
    EXPECT_EQ(logger->getTreeItemChildAt(0), late);
    ASSERT_TRUE(logger->startLogging());
    put("s8", qint64(-3));
    put("u8", quint64(4));
    logger->stopLogging();
    EXPECT_EQ(read(), "time\ts8\tu8\t\n"
                      "09:05:03.007\t-3\t4\t\n");
}

// Deleting a logging logger writes its pending row and closes the file;
// its channels go with it.
TEST_F(Logger, DeletionWhileLoggingClosesTheFile)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    QPointer<PGuiItem_LoggerChannel_Widget> channel = newChannel(logger, "u8");
    ASSERT_TRUE(logger->startLogging());
    put("u8", quint64(9));
    remove(logger);
    EXPECT_TRUE(channel.isNull());
    put("u8", quint64(10));
    EXPECT_EQ(read(), "time\tu8\t\n09:05:03.007\t9\t\n");
}

// --- Paths ---------------------------------------------------------------------------------------

TEST_F(Logger, PathsResolveBelowTheBasePath)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("logs")));
    const struct
    {
        QString entered;
        QString written;
    } cases[] = {
        {QStringLiteral("plain.txt"), QStringLiteral("plain.txt")},
        {QStringLiteral("logs\\back.txt"), QStringLiteral("logs/back.txt")},
        {QStringLiteral("logs/forward.txt"), QStringLiteral("logs/forward.txt")},
        {pathOf(QStringLiteral("logs/absolute.txt")), QStringLiteral("logs/absolute.txt")},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.entered.toStdString());
        PGuiItem_Logger_Widget* logger = newLogger(entry.entered);
        newChannel(logger, "u8");
        ASSERT_TRUE(logger->startLogging());
        put("u8", quint64(1));
        logger->stopLogging();
        EXPECT_EQ(read(entry.written), "time\tu8\t\n09:05:03.007\t1\t\n");
        EXPECT_EQ(logger->getKavrioProperty("path"), QVariant(entry.entered));
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

// A copy of a logger keeps its file: while the original writes it, the copy
// does not start on it, whatever spelling of the path leads there, and the
// original goes on writing the whole file.
TEST_F(Logger, SecondLoggerOnTheFileBeingWrittenDoesNotStart)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    const QString file = pathOf(QStringLiteral("log.txt"));
    // As a click toggles the box.
    auto click = [](PGuiItem_Logger_Widget* logger) {
        logger->enableCheckBox->setChecked(!logger->enableCheckBox->isChecked());
        logger->onReleased();
    };
    const QStringList spellings{QStringLiteral("log.txt"),
                                QStringLiteral("./log.txt"),
                                QStringLiteral("sub\\..\\log.txt"),
                                folder.path() + QStringLiteral("//sub/../log.txt"),
                                QStringLiteral("link.txt"),
                                QStringLiteral("hard.txt")};
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        PGuiItem_Logger_Widget* original = newLogger();
        original->setKavrioProperty("title", "Engine");
        original->setObjectName(QStringLiteral("engineLog"));
        original->reload();
        newChannel(original, "u8");
        click(original);
        ASSERT_TRUE(original->isLogging());
        put("u8", quint64(1));
        QFile::remove(pathOf(QStringLiteral("link.txt")));
        QFile::remove(pathOf(QStringLiteral("hard.txt")));
        ASSERT_TRUE(QFile::link(file, pathOf(QStringLiteral("link.txt"))));
        std::error_code linkError;
        std::filesystem::create_hard_link(file.toStdU16String(), pathOf(QStringLiteral("hard.txt")).toStdU16String(),
                                          linkError);
        ASSERT_FALSE(linkError) << linkError.message();

        PGuiItem_Logger_Widget* copy = newLogger(spelling);
        copy->setKavrioProperty("title", "Engine");
        newChannel(copy, "u8");
        clearLines();
        click(copy);
        EXPECT_FALSE(copy->isLogging());
        EXPECT_FALSE(copy->enableCheckBox->isChecked());
        ASSERT_EQ(errors().size(), 1);
        EXPECT_EQ(errors()[0], QStringLiteral("Can't open file for write: '%1': logger 'Engine' (engineLog) is "
                                              "writing it")
                                   .arg(copy->resolvedPath()));

        // The original's file was not emptied, and it goes on.
        PGuiItem_TimeOfDay::pin(at(9, 5, 3, 9));
        put("u8", quint64(2));
        click(original);
        EXPECT_FALSE(original->isLogging());
        EXPECT_EQ(read(), "time\tu8\t\n09:05:03.007\t1\t\n09:05:03.009\t2\t\n");

        // Once the original has stopped, the copy may take the file.
        clearLines();
        click(copy);
        EXPECT_TRUE(copy->isLogging());
        EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
        copy->stopLogging();
        remove(original);
        remove(copy);
        PGuiItem_TimeOfDay::pin(at(9, 5, 3, 7));
    }

    // Two loggers on two files log side by side.
    PGuiItem_Logger_Widget* first = newLogger(QStringLiteral("first.txt"));
    PGuiItem_Logger_Widget* second = newLogger(QStringLiteral("second.txt"));
    ASSERT_TRUE(first->startLogging());
    ASSERT_TRUE(second->startLogging());
    first->stopLogging();
    second->stopLogging();
    EXPECT_EQ(read("first.txt"), "time\t\n");
    EXPECT_EQ(read("second.txt"), "time\t\n");
}

// A file renamed while a logger writes it is still that logger's file under
// its new name: a second logger pointed at the new name does not start on
// it, and the old name is free for a new file.
TEST_F(Logger, RenamedFileBeingWrittenStaysItsLoggers)
{
    PGuiItem_Logger_Widget* original = newLogger(QStringLiteral("a.log"));
    original->setKavrioProperty("title", "Engine");
    original->setObjectName(QStringLiteral("engineLog"));
    original->reload();
    newChannel(original, "u8");
    original->enableCheckBox->setChecked(true);
    original->onReleased();
    ASSERT_TRUE(original->isLogging());
    put("u8", quint64(1));
    ASSERT_TRUE(QFile::rename(pathOf(QStringLiteral("a.log")), pathOf(QStringLiteral("b.log"))));

    PGuiItem_Logger_Widget* second = newLogger(QStringLiteral("b.log"));
    newChannel(second, "u16");
    clearLines();
    second->enableCheckBox->setChecked(true);
    second->onReleased();
    EXPECT_FALSE(second->isLogging());
    EXPECT_FALSE(second->enableCheckBox->isChecked());
    EXPECT_EQ(errors().join('\n').toStdString(),
              QStringLiteral("Can't open file for write: '%1': logger 'Engine' (engineLog) is writing it")
                  .arg(pathOf(QStringLiteral("b.log")))
                  .toStdString());

    PGuiItem_Logger_Widget* third = newLogger(QStringLiteral("a.log"));
    clearLines();
    EXPECT_TRUE(third->startLogging());
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    third->stopLogging();
    EXPECT_EQ(read(QStringLiteral("a.log")), "time\t\n");

    PGuiItem_TimeOfDay::pin(at(9, 5, 3, 9));
    put("u8", quint64(2));
    original->stopLogging();
    EXPECT_EQ(read(QStringLiteral("b.log")), "time\tu8\t\n09:05:03.007\t1\t\n09:05:03.009\t2\t\n");
}

// The logger of the next test, in a program of its own: it logs into the
// file KAVRIO_LOGGER_FILE names, says so on a line of its own, and stops
// when a line comes on its input.
TEST_F(Logger, DISABLED_LogsInAnotherProgram)
{
    PGuiItem_Logger_Widget* logger = newLogger(qEnvironmentVariable("KAVRIO_LOGGER_FILE"));
    newChannel(logger, "u32");
    logger->enableCheckBox->setChecked(true);
    logger->onReleased();
    ASSERT_TRUE(logger->isLogging()) << errors().join('\n').toStdString();
    put("u32", quint64(5));
    std::fputs("\n--- logging ---\n", stdout);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    PGuiItem_TimeOfDay::pin(at(9, 5, 3, 8));
    put("u32", quint64(6));
    logger->enableCheckBox->setChecked(false);
    logger->onReleased();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}

// Two programs on one file: the second finds the first's logger writing it,
// says so, stays unticked and leaves the file as the first writes it; once
// the first has stopped, the file is free.
TEST_F(Logger, LoggersOfTwoProgramsNeverShareAFile)
{
    const QString file = pathOf(QStringLiteral("shared.txt"));
    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KAVRIO_LOGGER_FILE"), file);
    // Run by hand, without the suppressions ctest gives: Qt's own offscreen
    // leaks would fail the other program.
    if (!environment.contains(QStringLiteral("LSAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    other.setProcessEnvironment(environment);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=Logger.DISABLED_LogsInAnotherProgram")});
    ASSERT_TRUE(other.waitForStarted(waitLimitMs));
    QByteArray output;
    const bool started = waitUntil([&] {
        output += other.readAll();
        return output.contains("\n--- logging ---\n") || other.state() == QProcess::NotRunning;
    });
    auto finish = [&] {
        other.write("stop\n");
        other.closeWriteChannel();
        if (!other.waitForFinished(waitLimitMs))
            other.kill();
        other.waitForFinished(waitLimitMs);
        output += other.readAll();
    };
    if (!started || !output.contains("\n--- logging ---\n")) {
        finish();
        FAIL() << output.toStdString();
    }
    ASSERT_EQ(read(QStringLiteral("shared.txt")), "time\tu32\t\n");

    PGuiItem_Logger_Widget* logger = newLogger(file);
    newChannel(logger, "u8");
    clearLines();
    logger->enableCheckBox->setChecked(true);
    logger->onReleased();
    EXPECT_FALSE(logger->isLogging());
    EXPECT_FALSE(logger->enableCheckBox->isChecked());
    EXPECT_EQ(errors().join('\n').toStdString(),
              QStringLiteral("Can't open file for write: '%1': another program is writing it").arg(file).toStdString());
    EXPECT_EQ(read(QStringLiteral("shared.txt")), "time\tu32\t\n");

    finish();
    EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(other.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(read(QStringLiteral("shared.txt")), "time\tu32\t\n09:05:03.007\t5\t\n09:05:03.008\t6\t\n");

    clearLines();
    logger->enableCheckBox->setChecked(true);
    logger->onReleased();
    EXPECT_TRUE(logger->isLogging());
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
    logger->stopLogging();
    EXPECT_EQ(read(QStringLiteral("shared.txt")), "time\tu8\t\n");
}

// A start that cannot open its file says why, where a user sees it, and
// unticks the box; nothing is created on the way. A FIFO that no program
// reads is refused at once: the tick never waits for a reader.
TEST_F(Logger, StartsThatCannotOpen)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.txt")));
    const QByteArray fifo = QFile::encodeName(pathOf(QStringLiteral("fifo.txt")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    FifoRescue rescue(fifo);
    {
        QFile plain(pathOf(QStringLiteral("plain.txt")));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        QString entered;
        QString message;
        bool withBasePath;
        bool staysTicked;
    };
    const QString cannotOpen = QStringLiteral("Can't open file for write: '%1': %2");
    QList<Case> cases{
        {QString(), QStringLiteral("File path not set for 'Run'"), true, false},
        {QStringLiteral("missing\\log.txt"),
         cannotOpen.arg(pathOf(QStringLiteral("missing/log.txt")), QStringLiteral("No such file or directory")), true,
         false},
        // A folder named like the file, and a file where a folder should be:
        // neither opens, whoever runs the program.
        {QStringLiteral("folder.txt"),
         cannotOpen.arg(pathOf(QStringLiteral("folder.txt")), QStringLiteral("Is a directory")), true, false},
        {QStringLiteral("plain.txt/log.txt"),
         cannotOpen.arg(pathOf(QStringLiteral("plain.txt/log.txt")), QStringLiteral("Not a directory")), true, false},
        // Named as such, whether or not a folder lies there.
        {QStringLiteral("new.txt/"),
         cannotOpen.arg(pathOf(QStringLiteral("new.txt/")), QStringLiteral("the path ends in '/', where a file name "
                                                                           "belongs")),
         true, false},
        {QStringLiteral("folder.txt\\"),
         cannotOpen.arg(pathOf(QStringLiteral("folder.txt/")), QStringLiteral("the path ends in '/', where a file "
                                                                              "name belongs")),
         true, false},
        {QStringLiteral("fifo.txt"),
         cannotOpen.arg(pathOf(QStringLiteral("fifo.txt")), QStringLiteral("no program reads from this FIFO")), true,
         false},
        // A project never saved has no folder for a relative path.
        {QStringLiteral("logs\\log.txt"),
         cannotOpen.arg(QStringLiteral("logs\\log.txt"), QStringLiteral("a relative path needs a saved project")),
         false, false},
    };
    // A file without write permission, where the permission holds (not for
    // the superuser).
    const QString readOnly = pathOf(QStringLiteral("readonly.txt"));
    {
        QFile file(readOnly);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("kept\n") == 5);
    }
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    if (!QFile(readOnly).open(QIODevice::WriteOnly | QIODevice::Append))
        cases.append({QStringLiteral("readonly.txt"), cannotOpen.arg(readOnly, QStringLiteral("Permission denied")),
                      true, false});

    for (const Case& entry : qAsConst(cases)) {
        SCOPED_TRACE(entry.entered.toStdString());
        PGuiItem_Logger_Widget* logger = newLogger(entry.entered);
        if (!entry.withBasePath) {
            QString none;
            logger->updateBasePathRecursive(none, false);
        }
        logger->setKavrioProperty("title", "Run");
        newChannel(logger, "u8");
        clearLines();
        logger->enableCheckBox->setChecked(true);
        logger->onReleased();
        EXPECT_EQ(refusals.lines.join('\n').toStdString(), entry.message.toStdString());
        EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
        EXPECT_FALSE(logger->isLogging());
        EXPECT_EQ(logger->enableCheckBox->isChecked(), entry.staysTicked);
        put("u8", quint64(1));
        // Releasing the box again unticked only leaves it unticked.
        clearLines();
        logger->enableCheckBox->setChecked(false);
        logger->onReleased();
        EXPECT_TRUE(errors().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("missing"))));
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("new.txt"))));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/logs/log.txt")));
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("folder.txt"))).isDir());
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("plain.txt"))).isFile());
    EXPECT_EQ(read(QStringLiteral("readonly.txt")), "kept\n");
}

// --- A full disk -----------------------------------------------------------------------------

TEST_F(Logger, FullDeviceStopsAtTheHeader)
{
    PGuiItem_Logger_Widget* logger = newLogger(QStringLiteral("/dev/full"));
    newChannel(logger, "u8");
    logger->enableCheckBox->setChecked(true);
    logger->onReleased();
    // It never logged: nothing "stopped".
    EXPECT_EQ(errors(), QStringList("Can't write file '/dev/full': No space left on device"));
    EXPECT_FALSE(logger->isLogging());
    EXPECT_FALSE(logger->enableCheckBox->isChecked());
    put("u8", quint64(1));
    logger->stopLogging();
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(Logger, SizeLimitStopsLoggingAndKeepsWhatFit)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    newChannel(logger, "u32");
    showInWindow({logger});
    QByteArray expected = "time\tu32\t\n";
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active);
        QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
        ASSERT_TRUE(logger->isLogging());
        // Far more than fits: the buffered rows reach the file in blocks,
        // and the first block that does not fit stops the logger.
        for (int row = 0; row < 5000 && logger->isLogging(); ++row) {
            const QTime time = QTime::fromMSecsSinceStartOfDay(row);
            PGuiItem_TimeOfDay::pin(time);
            put("u32", quint64(row));
            expected += time.toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8() + '\t' + QByteArray::number(row)
                + "\t\n";
        }
        EXPECT_FALSE(logger->isLogging());
        put("u32", quint64(1));
        logger->stopLogging();
    }
    EXPECT_EQ(errors().join('\n').toStdString(), tooLarge().toStdString());
    EXPECT_FALSE(logger->enableCheckBox->isChecked());
    // Whole rows only: the row the limit cut is taken off.
    const QByteArray fit = expected.left(4096);
    EXPECT_EQ(read(), fit.left(fit.lastIndexOf('\n') + 1).toStdString());

    // Without the limit a new start works again.
    clearLines();
    QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
    EXPECT_TRUE(logger->isLogging());
    QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
    EXPECT_EQ(read(), "time\tu32\t\n");
    EXPECT_TRUE(errors().isEmpty());
}

// A stop whose rows do not fit reports it once, with the file keeping the
// whole rows that fit.
TEST_F(Logger, SizeLimitAtTheStop)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    newChannel(logger, "u8");
    FileSizeLimit limit(20);
    ASSERT_TRUE(limit.active);
    ASSERT_TRUE(logger->startLogging());
    put("u8", quint64(200));
    PGuiItem_TimeOfDay::pin(at(9, 5, 3, 8));
    put("u8", quint64(201));
    logger->enableCheckBox->setChecked(false);
    logger->onReleased();
    EXPECT_FALSE(logger->isLogging());
    EXPECT_EQ(errors().join('\n').toStdString(), tooLarge().toStdString());
    EXPECT_EQ(read(), "time\tu8\t\n");
}

// A header that does not fit stops the start that wrote it, and is not left
// cut in the file.
TEST_F(Logger, SizeLimitAtTheHeader)
{
    PGuiItem_Logger_Widget* logger = newLogger();
    newChannel(logger, "u8");
    FileSizeLimit limit(5);
    ASSERT_TRUE(limit.active);
    logger->enableCheckBox->setChecked(true);
    logger->onReleased();
    EXPECT_FALSE(logger->isLogging());
    EXPECT_FALSE(logger->enableCheckBox->isChecked());
    EXPECT_EQ(errors().join('\n').toStdString(), tooLarge("").toStdString());
    EXPECT_EQ(read(), "");
}

// A FIFO whose reader reads, then leaves: the rows it read came whole, and
// the next write stops the logger with one line, where a user sees it,
// instead of ending the program by SIGPIPE.
TEST_F(Logger, FifoWhoseReaderLeftStopsTheLoggerNotTheProgram)
{
    // As the program starts: a broken pipe would end it.
    const auto previousHandler = std::signal(SIGPIPE, SIG_DFL);
    const QString path = pathOf(QStringLiteral("fifo.txt"));
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
    int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    PGuiItem_Logger_Widget* logger = newLogger(QStringLiteral("fifo.txt"));
    newChannel(logger, "u32");
    showInWindow({logger});
    QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
    ASSERT_TRUE(logger->isLogging()) << errors().join('\n').toStdString();
    // More rows than one block: the first blocks reach the reader.
    QByteArray expected = "time\tu32\t\n";
    for (int row = 0; row < 2000; ++row) {
        const QTime time = QTime::fromMSecsSinceStartOfDay(row);
        PGuiItem_TimeOfDay::pin(time);
        put("u32", quint64(row));
        expected += time.toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8() + '\t' + QByteArray::number(row) + "\t\n";
    }
    QByteArray received;
    char buffer[4096];
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
        received.append(buffer, int(got));
    ::close(reader);
    EXPECT_GT(received.size(), 16000);
    EXPECT_TRUE(received.endsWith('\n'));
    EXPECT_TRUE(expected.startsWith(received));

    QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
    EXPECT_FALSE(logger->isLogging());
    EXPECT_FALSE(logger->enableCheckBox->isChecked());
    EXPECT_EQ(refusals.lines, QStringList(QStringLiteral("Can't write file '%1': Broken pipe. Logging stopped").arg(path)));
    EXPECT_TRUE(log.texts(QvLog_Interface::Type_error).isEmpty());
    std::signal(SIGPIPE, previousHandler);
}

// A reader of a FIFO that opened it and reads nothing until it is told to,
// as a paused "cat" or a consumer busy elsewhere. Should a write of the
// logger wait for it (the whole program with it), it starts reading after
// the limit and says so, so that such a test fails instead of hanging.
class StalledReader
{
public:
    explicit StalledReader(const QByteArray& path)
        : descriptor(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
        , thread([this] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!condition.wait_for(lock, std::chrono::milliseconds(waitLimitMs), [this] { return go; }))
                rescued = true;
            lock.unlock();
            readToTheEnd();
        })
    {
    }
    ~StalledReader()
    {
        resume(true);
        thread.join();
        if (descriptor >= 0)
            ::close(descriptor);
    }
    bool isOpen() const { return descriptor >= 0; }
    // Starts reading, until every writer has closed the FIFO, or, with
    // `quit`, until nothing more is there.
    void resume(bool quit = false)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            go = true;
            quitWhenEmpty = quitWhenEmpty || quit;
        }
        condition.notify_one();
    }
    // What it read, once it has stopped reading.
    QByteArray waitForEnd()
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return ended; });
        return received;
    }
    // What lies in the FIFO now, read by the test while the reader stalls.
    QByteArray drainNow()
    {
        QByteArray bytes;
        char buffer[4096];
        for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, int(got));
        return bytes;
    }
    std::atomic<bool> rescued{false};

private:
    void readToTheEnd()
    {
        char buffer[4096];
        for (;;) {
            pollfd ready = {descriptor, POLLIN, 0};
            ::poll(&ready, 1, 50);
            const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
            std::lock_guard<std::mutex> lock(mutex);
            if (got > 0) {
                received.append(buffer, int(got));
                continue;
            }
            if (got == 0 || quitWhenEmpty)
                break;
        }
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        condition.notify_all();
    }

    const int descriptor;
    std::mutex mutex;
    std::condition_variable condition;
    bool go = false;
    bool quitWhenEmpty = false;
    bool ended = false;
    QByteArray received;
    std::thread thread;
};

// A logger on a FIFO whose reader stalls. The stall is measured on a clock
// the test drives: it stands still unless the test moves it, however long a
// loaded machine takes.
class StalledFifoLogger : public Logger
{
protected:
    void SetUp() override
    {
        Logger::SetUp();
        PGuiItem_Logger_Widget::setStallClock([this] { return clock; });
        path = pathOf(QStringLiteral("fifo.txt"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        reader = std::make_unique<StalledReader>(QFile::encodeName(path));
        ASSERT_TRUE(reader->isOpen());
        logger = newLogger(QStringLiteral("fifo.txt"));
    }

    void TearDown() override
    {
        PGuiItem_Logger_Widget::setStallClock(nullptr);
        Logger::TearDown();
    }

    qint64 clock = 0;
    QString path;
    std::unique_ptr<StalledReader> reader;
    PGuiItem_Logger_Widget* logger = nullptr;
};

class LoggerOnAStalledFifo : public StalledFifoLogger
{
protected:
    void SetUp() override
    {
        StalledFifoLogger::SetUp();
        if (HasFatalFailure())
            return;
        newChannel(logger, "u32");
        showInWindow({logger});
        QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
        ASSERT_TRUE(logger->isLogging()) << errors().join('\n').toStdString();
    }

    // Rows of about 20 bytes, far more than the pipe's 64 KiB: the writes
    // meet a full pipe and none of them may wait. Returns the file's bytes
    // as a reader that reads everything gets them.
    QByteArray fillThePipe()
    {
        QByteArray expected = "time\tu32\t\n";
        for (int row = 0; row < 6000; ++row) {
            const QTime time = QTime::fromMSecsSinceStartOfDay(row);
            PGuiItem_TimeOfDay::pin(time);
            put("u32", quint64(row) * 1000);
            expected += time.toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8() + '\t'
                        + QByteArray::number(quint64(row) * 1000) + "\t\n";
        }
        EXPECT_FALSE(reader->rescued) << "a write waited for the reader";
        return expected;
    }
};

// No write waits for the reader: once the pipe is full the rows wait in the
// logger, and when the reader takes none of them for a while the logger
// stops with one line naming the FIFO. What the reader got are whole rows.
TEST_F(LoggerOnAStalledFifo, StopsTheLoggerNotTheProgram)
{
    const QByteArray expected = fillThePipe();
    // Short of the stall, the rows wait.
    clock += PGuiItem_Logger_Widget::rowStallMs - 1;
    QTest::qWait(10 * PGuiItem_Logger_Widget::rowRetryMs);
    ASSERT_TRUE(logger->isLogging());
    EXPECT_TRUE(refusals.lines.isEmpty()) << refusals.lines.join('\n').toStdString();
    clock += 1;
    QTRY_VERIFY_WITH_TIMEOUT(!logger->isLogging(), 60000);
    EXPECT_FALSE(reader->rescued);
    EXPECT_FALSE(logger->enableCheckBox->isChecked());
    EXPECT_EQ(refusals.lines,
              QStringList(QStringLiteral("Can't write file '%1': the program reading this FIFO took no rows for 5 s. "
                                         "Logging stopped")
                              .arg(path)));
    const QByteArray received = reader->drainNow();
    EXPECT_GT(received.size(), 32768);
    EXPECT_TRUE(received.endsWith('\n'));
    EXPECT_TRUE(expected.startsWith(received));
}

// A reader that is only slow gets every row, in order: rows that wait when
// the logger stops go on to it after the stop, and the file closes then.
TEST_F(LoggerOnAStalledFifo, SlowReaderGetsEveryRowAlsoAfterTheStop)
{
    const QByteArray expected = fillThePipe();
    QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
    EXPECT_FALSE(logger->isLogging());
    EXPECT_TRUE(logger->isDraining());
    // A start now would empty nothing and mix two runs: refused.
    QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
    EXPECT_FALSE(logger->isLogging());
    EXPECT_FALSE(logger->enableCheckBox->isChecked());
    EXPECT_EQ(refusals.lines, QStringList(QStringLiteral("Can't open file for write: '%1': the program reading this "
                                                         "FIFO has not taken the rows of the last run yet")
                                              .arg(path)));
    refusals.lines.clear();
    reader->resume();
    QTRY_VERIFY_WITH_TIMEOUT(!logger->isDraining(), 60000);
    const QByteArray received = reader->waitForEnd();
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
    EXPECT_TRUE(refusals.lines.isEmpty()) << refusals.lines.join('\n').toStdString();
    EXPECT_FALSE(reader->rescued);
}

// The program may end at any moment, a stalled reader or not: the logger
// goes at once, saying that the reader did not take the last rows.
TEST_F(LoggerOnAStalledFifo, DeletionDoesNotWaitForTheReader)
{
    fillThePipe();
    remove(logger);
    EXPECT_EQ(refusals.lines,
              QStringList(QStringLiteral("Can't write file '%1': the program reading this FIFO has not taken the last "
                                         "rows")
                              .arg(path)));
    const QByteArray received = reader->drainNow();
    EXPECT_TRUE(received.endsWith('\n'));
    EXPECT_FALSE(reader->rescued);
}

// A serial line whose far end stops reading, as a socat pty pair plays it:
// the logger writes to one end, the test reads the other, or does not. The
// stall is measured on a clock the test drives.
class LoggerOnAStalledDevice : public Logger
{
protected:
    void SetUp() override
    {
        Logger::SetUp();
        PGuiItem_Logger_Widget::setStallClock([this] { return clock; });
        ASSERT_TRUE(line.start());
        logger = newLogger(line.portPath());
        newChannel(logger, "u32");
        newChannel(logger, "u64");
        showInWindow({logger});
        QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
        ASSERT_TRUE(logger->isLogging()) << errors().join('\n').toStdString();
    }

    void TearDown() override
    {
        PGuiItem_Logger_Widget::setStallClock(nullptr);
        Logger::TearDown();
    }

    // Rows of 25 to 50 bytes, far more than the line holds while nobody
    // reads; the stall clock moves on until the logger gives up. Returns the
    // file's bytes as a reader that reads everything gets them.
    QByteArray stallTheLine()
    {
        QByteArray expected = "time\tu32\tu64\t\n";
        for (int row = 0; row < 20000; ++row) {
            const QTime time = QTime::fromMSecsSinceStartOfDay(row);
            PGuiItem_TimeOfDay::pin(time);
            const quint64 small = quint64(row) * 7;
            const quint64 large = quint64(row) * 1234567891011ULL;
            put("u32", small);
            put("u64", large);
            expected += time.toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8() + '\t' + QByteArray::number(small)
                        + '\t' + QByteArray::number(large) + "\t\n";
        }
        // The line takes rows as socat passes them on. The clock moves just
        // short of the stall at a time, so that the logger gives up only
        // after the line took no row in a whole step: then it is full, and
        // stays so until the test reads.
        QElapsedTimer waited;
        waited.start();
        while (logger->isLogging() && waited.elapsed() < waitLimitMs) {
            clock += PGuiItem_Logger_Widget::rowStallMs - 1;
            QTest::qWait(quietStepMs);
        }
        return expected;
    }

    // Reads the line until the mark the test writes to it after the
    // logger's last byte arrives: everything the logger left in the line.
    QByteArray readToTheMark()
    {
        QByteArray received;
        QElapsedTimer waited;
        waited.start();
        while (logger->isDraining() && waited.elapsed() < waitLimitMs) {
            received += line.peerRead();
            QTest::qWait(PGuiItem_Logger_Widget::rowRetryMs);
        }
        EXPECT_FALSE(logger->isDraining());
        const QByteArray mark = "<mark>\n";
        const int port =
            ::open(QFile::encodeName(line.portPath()).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(port, 0);
        int markSent = 0;
        while (!received.endsWith(mark) && port >= 0 && waited.elapsed() < 2 * waitLimitMs) {
            if (markSent < mark.size()) {
                const ssize_t sent = ::write(port, mark.constData() + markSent, size_t(mark.size() - markSent));
                markSent += sent > 0 ? int(sent) : 0;
            }
            received += line.peerRead();
            QTest::qWait(5);
        }
        if (port >= 0)
            ::close(port);
        EXPECT_TRUE(received.endsWith(mark));
        received.chop(mark.size());
        return received;
    }

    static constexpr int quietStepMs = 300;
    qint64 clock = 0;
    PtyPair line;
    PGuiItem_Logger_Widget* logger = nullptr;
};

// A device takes what room it has, also part of a row. When its reader
// stops reading, the logger stops with one line naming the device; the row
// the device took in part is finished once the reader reads again, so that
// the reader gets whole rows only.
TEST_F(LoggerOnAStalledDevice, ReaderGetsWholeRowsOnceItReadsAgain)
{
    const QByteArray expected = stallTheLine();
    ASSERT_FALSE(logger->isLogging());
    EXPECT_FALSE(logger->enableCheckBox->isChecked());
    const QString stopped =
        QStringLiteral("Can't write file '%1': the device took no rows for 5 s").arg(line.portPath());
    ASSERT_EQ(refusals.lines.size(), 1) << refusals.lines.join('\n').toStdString();
    EXPECT_TRUE(refusals.lines.first() == stopped + QStringLiteral(". Logging stopped")
                || refusals.lines.first()
                       == stopped + QStringLiteral("; it holds a cut row, finished once it takes rows again. "
                                                   "Logging stopped"))
        << refusals.lines.first().toStdString();
    refusals.lines.clear();

    const QByteArray received = readToTheMark();
    // Many pieces of rows: the line was full.
    EXPECT_GT(received.size(), 4 * PIPE_BUF);
    EXPECT_TRUE(received.endsWith('\n')) << "ends in: " << received.right(40).toStdString();
    EXPECT_TRUE(expected.startsWith(received));
    EXPECT_TRUE(refusals.lines.isEmpty()) << refusals.lines.join('\n').toStdString();

    // The device is free for a new run.
    QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
    EXPECT_TRUE(logger->isLogging()) << errors().join('\n').toStdString();
}

// Rows longer than a pipe takes whole go to a FIFO in several pieces: its
// reader may stall with part of a row. All channels on one signal make rows
// of 200 values of 20 digits.
class LoggerOnAFifoWithLongRows : public StalledFifoLogger
{
protected:
    void SetUp() override
    {
        StalledFifoLogger::SetUp();
        if (HasFatalFailure())
            return;
        expected = "time\t";
        for (int column = 0; column < 200; ++column) {
            newChannel(logger, "u64");
            expected += "u64\t";
        }
        expected += '\n';
        showInWindow({logger});
        QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
        ASSERT_TRUE(logger->isLogging()) << errors().join('\n').toStdString();

        // Far more than the pipe's 64 KiB; the reader takes none of it.
        for (int row = 0; row < 40; ++row) {
            const QTime time = QTime::fromMSecsSinceStartOfDay(row);
            PGuiItem_TimeOfDay::pin(time);
            const quint64 value = std::numeric_limits<quint64>::max() - quint64(row);
            put("u64", value);
            expected += time.toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8() + '\t';
            for (int column = 0; column < 200; ++column)
                expected += QByteArray::number(value) + '\t';
            expected += '\n';
        }
        ASSERT_GT(expected.size() / 41, PIPE_BUF);
        clock += PGuiItem_Logger_Widget::rowStallMs;
        QTRY_VERIFY_WITH_TIMEOUT(!logger->isLogging(), 60000);
        EXPECT_FALSE(reader->rescued) << "a write waited for the reader";
        EXPECT_FALSE(logger->enableCheckBox->isChecked());
    }

    QByteArray expected;
};

// The stop line says that the reader holds a cut row, and the rest of that
// row alone waits for it: once the reader reads again it has whole rows, and
// the file closes.
TEST_F(LoggerOnAFifoWithLongRows, ReaderGetsTheCutRowWholeOnceItReadsAgain)
{
    EXPECT_EQ(refusals.lines, QStringList(QStringLiteral("Can't write file '%1': the program reading this FIFO took no "
                                                         "rows for 5 s; it holds a cut row, finished once it takes "
                                                         "rows again. Logging stopped")
                                              .arg(path)));
    EXPECT_TRUE(logger->isDraining());
    refusals.lines.clear();
    reader->resume();
    QTRY_VERIFY_WITH_TIMEOUT(!logger->isDraining(), 60000);
    const QByteArray received = reader->waitForEnd();
    EXPECT_GT(received.size(), 4 * PIPE_BUF);
    EXPECT_TRUE(received.endsWith('\n')) << "ends in: " << received.right(40).toStdString();
    EXPECT_TRUE(expected.startsWith(received));
    EXPECT_TRUE(refusals.lines.isEmpty()) << refusals.lines.join('\n').toStdString();
}

// The program may end while the rest of the row still waits: the logger
// goes at once and says that the reader holds a cut row.
TEST_F(LoggerOnAFifoWithLongRows, DeletionSaysTheReaderHoldsACutRow)
{
    refusals.lines.clear();
    remove(logger);
    logger = nullptr;
    EXPECT_EQ(refusals.lines, QStringList(QStringLiteral("Can't write file '%1': the program reading this FIFO has "
                                                         "not taken the last rows; it holds a cut row")
                                              .arg(path)));
}

// --- On the panel ----------------------------------------------------------------------------

// Clicking the box records the values of every accepted signal type written
// by a port owner; clicking again closes the file.
TEST_F(Logger, CheckBoxRecordsEveryNumericType)
{
    const QStringList paths{"u8", "u16", "u32", "u64", "s8", "s16", "s32", "s64", "f"};
    PGuiItem_Logger_Widget* logger = newLogger();
    for (const QString& path : paths)
        newChannel(logger, path);
    showInWindow({logger});
    QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
    ASSERT_TRUE(logger->enableCheckBox->isChecked());
    ASSERT_TRUE(logger->isLogging());

    // Each through a port of its own type, as a protocol writes them.
    put("u8", quint64(255));
    put("u16", quint64(65535));
    put("u32", quint64(4294967295u));
    put("u64", std::numeric_limits<quint64>::max());
    put("s8", qint64(-128));
    put("s16", qint64(-32768));
    put("s32", qint64(std::numeric_limits<qint32>::min()));
    put("s64", qint64(-1));
    put("f", -1.5f);
    // A byte array offered to a channel is dropped.
    logger->channels[0]->receiveValue(logger->channels[0]->inPort(), QByteArray("7"));

    QTest::mouseClick(logger->enableCheckBox, Qt::LeftButton);
    EXPECT_FALSE(logger->enableCheckBox->isChecked());
    EXPECT_FALSE(logger->isLogging());
    QByteArray header = "time\t";
    for (const QString& path : paths)
        header += path.toUtf8() + '\t';
    const QByteArray expected = header + "\n09:05:03.007\t255\t65535\t4294967295\t18446744073709551615\t-128\t-32768\t"
                                         "-2147483648\t-1\t-1.5\t\n";
    EXPECT_EQ(read(), expected.toStdString());
    EXPECT_TRUE(errors().isEmpty()) << errors().join('\n').toStdString();
}
