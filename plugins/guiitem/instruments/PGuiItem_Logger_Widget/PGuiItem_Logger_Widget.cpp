#include "PGuiItem_Logger_Widget.h"

#include "EditRefusals.h"
#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "PGuiItem_EnableGroup.h"
#include "PGuiItem_LoggerChannel_Widget.h"
#include "PGuiItem_TimeOfDay.h"
#include "PlatformFileLock.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>

#include <climits>
#include <unistd.h>

namespace {

// GUI thread only, as the loggers are.
std::function<qint64()> stallClock;

qint64 stallClockNow()
{
    if (stallClock)
        return stallClock();
    static QElapsedTimer machine;
    if (!machine.isValid())
        machine.start();
    return machine.elapsed();
}

const QString keyPath = QStringLiteral("path");
const QString keyLayout = QStringLiteral("layout");

// Rows are written in blocks of about this size, as a buffered file would.
constexpr int writeBlock = 16384;

// Room for the longest value text: 20 digits of a uint64, or a sign, 8
// digits, point and a four-character exponent of a float.
constexpr int maxValueLength = 24;

// The value texts as QString::number(value, 10) and
// QString::number(double(value), 'g', 8) give them, written without
// allocating: a value costs a conversion into the stack and a copy into
// the cell's existing storage.
int formatValue(char* out, quint64 value)
{
    return int(std::to_chars(out, out + maxValueLength, value).ptr - out);
}

int formatValue(char* out, qint64 value)
{
    return int(std::to_chars(out, out + maxValueLength, value).ptr - out);
}

int formatValue(char* out, float value)
{
    // Qt writes every NaN as "nan", whatever its sign bit.
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    const double number = double(value);
    if (!std::isinf(number)) {
        // Qt rounds a value that lies exactly halfway between two 8-digit
        // texts away from zero, to_chars to the even digit. Only a value
        // whose ninth significant digit rounds to 5 can be such a tie: those
        // few are left to Qt itself.
        char probe[maxValueLength];
        std::to_chars(probe, probe + maxValueLength, number, std::chars_format::scientific, 8);
        if (probe[probe[0] == '-' ? 10 : 9] == '5') {
            const QByteArray text = QByteArray::number(number, 'g', 8);
            std::memcpy(out, text.constData(), size_t(text.size()));
            return text.size();
        }
    }
    return int(std::to_chars(out, out + maxValueLength, number, std::chars_format::general, 8).ptr - out);
}

// "hh:mm:ss.zzz" of a time of day, as QTime::toString gives it.
void appendStamp(std::string& line, const QTime& time)
{
    const int msecs = time.isValid() ? time.msecsSinceStartOfDay() : 0;
    const int parts[] = {msecs / 3600000, msecs / 60000 % 60, msecs / 1000 % 60};
    for (int part : parts) {
        line += char('0' + part / 10);
        line += char('0' + part % 10);
        line += ':';
    }
    line.back() = '.';
    const int millis = msecs % 1000;
    line += char('0' + millis / 100);
    line += char('0' + millis / 10 % 10);
    line += char('0' + millis % 10);
}

// The loggers of this program that have their file open. Two loggers on
// one file would empty it for each other and mix their rows. They are told
// apart by the file each has open, not by its path: a file renamed while
// it is written is still the one file under its new name.
QList<PGuiItem_Logger_Widget*>& writingLoggers()
{
    static QList<PGuiItem_Logger_Widget*> loggers;
    return loggers;
}

// "logger 'Run' (runLog)": the title the panel shows and the id the
// browser shows, as far as the logger has them.
QString loggerName(const PGuiItem_Logger_Widget* logger)
{
    QString text = QStringLiteral("logger");
    const QString title = logger->title();
    const QString id = logger->objectName();
    if (!title.isEmpty())
        text += QStringLiteral(" '%1'").arg(title);
    if (!id.isEmpty() && id != title)
        text += title.isEmpty() ? QStringLiteral(" '%1'").arg(id) : QStringLiteral(" (%1)").arg(id);
    return text;
}

} // namespace

PGuiItem_Logger_Widget::PGuiItem_Logger_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("logger"), true, false, false, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_Logger_Widget);
    displayName = QStringLiteral("Logger");

    // Only the channels bind signals.
    for (const char* key : {"data-in", "data-out", "auto-connect"})
        setKavrioPropertyEnable(QString::fromLatin1(key), false);
    setKavrioPropertyEnable(keyLayout, true);
    kavrioProperty(keyLayout)->setOptions(QStringList{QStringLiteral("horizontal"), QStringLiteral("vertical")});
    PGuiItem_EnableGroup::setStyleSheetDoc(*this, QStringLiteral("PGuiItem_Logger_Widget"));

    KavrioProperty* pathProperty =
        appendProperty(new KavrioProperty(keyPath, KavrioProperty::InputType_lineEdit, true, QString(), false, true));
    pathProperty->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_filePath));
    pathProperty->setDoc(QStringLiteral("Path to the file where to store the logged valuesThe path must either be an "
                                        "absolute path, or relative to the directory containing the configuration "
                                        "file."));

    const PGuiItem_EnableGroup group(this, frameLayout, QStringLiteral("enable / disable logging"));
    groupBox = group.groupBox;
    childLayout = group.innerLayout;
    enableCheckBox = group.enableCheckBox;
    setInputWidget(groupBox);
    connect(enableCheckBox, &QCheckBox::released, this, &PGuiItem_Logger_Widget::onReleased);
    retryTimer.setInterval(rowRetryMs);
    connect(&retryTimer, &QTimer::timeout, this, &PGuiItem_Logger_Widget::retryRows);
    acceptedChildTypes << QStringLiteral("loggerChannel");
}

PGuiItem_Logger_Widget::~PGuiItem_Logger_Widget()
{
    if (logging)
        stopLogging();
    // The program may be ending: rows a FIFO's reader has not taken by now
    // are dropped, never waited for.
    if (draining)
        failWrite(QStringLiteral("%1 has not taken the last rows%2")
                      .arg(readerName(), rowCut ? QStringLiteral("; it holds a cut row") : QString()));
    writingLoggers().removeAll(this);
    deleteTreeItemChilds();
    channels.clear();
}

void PGuiItem_Logger_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    groupBox->setTitle(title());
}

// --- Properties -------------------------------------------------------------------

QVariant PGuiItem_Logger_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    // A new path takes effect at the next start; an open file stays open.
    if (name == keyPath)
        path = value.toString();
    else
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_Logger_Widget::getKavrioProperty(QString name) const
{
    if (name == keyPath)
        return path;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

bool PGuiItem_Logger_Widget::acceptsDataItem(DataItem*)
{
    return false;
}

AbstractTreeItem* PGuiItem_Logger_Widget::createInstance()
{
    return new PGuiItem_Logger_Widget(getPlugin());
}

QString PGuiItem_Logger_Widget::getIconPath() const
{
    return getDocPath() + QStringLiteral("/loggerImages/toolIcon.png");
}

QString PGuiItem_Logger_Widget::resolvedPath() const
{
    // Project files written on Windows name folders with backslashes.
    QString working = path;
    working.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(working))
        working = basePath + QLatin1Char('/') + working;
    return working;
}

// --- Slots ----------------------------------------------------------------------------

void PGuiItem_Logger_Widget::onClicked(bool checked)
{
    if (checked)
        startLogging();
    else if (logging)
        stopLogging();
}

void PGuiItem_Logger_Widget::onReleased()
{
    onClicked(enableCheckBox->checkState() != Qt::Unchecked);
}

// --- Logging ------------------------------------------------------------------------------

bool PGuiItem_Logger_Widget::startLogging()
{
    if (logging)
        return true;
    // Every start that fails leaves the box unticked and says why.
    auto refuseStart = [this](const QString& line) {
        enableCheckBox->setChecked(false);
        refuse(line);
        return false;
    };
    const QString cannotOpen = QStringLiteral("Can't open file for write: '%1': %2");
    if (draining)
        return refuseStart(cannotOpen.arg(filePath, QStringLiteral("%1 has not taken the rows of the last run yet")
                                                        .arg(readerName())));
    if (path.isEmpty())
        return refuseStart(QStringLiteral("File path not set for '") + title() + QLatin1Char('\''));
    // A relative path of a project that was never saved has no folder to
    // lie in: it would land in the working directory or the root.
    const QString working = resolvedPath();
    if (QDir::isRelativePath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))) && basePath.isEmpty())
        return refuseStart(cannotOpen.arg(path, QStringLiteral("a relative path needs a saved project")));
    // The system would answer "Is a directory" even where nothing lies.
    if (working.endsWith(QLatin1Char('/')))
        return refuseStart(cannotOpen.arg(working, QStringLiteral("the path ends in '/', where a file name belongs")));
    // Opened without emptying it: the file may be another logger's, of this
    // program or of another one, and is emptied only once it is ours.
    PlatformFileLock opened;
    if (!opened.open(working))
        return refuseStart(cannotOpen.arg(working, opened.errorString()));
    for (const PGuiItem_Logger_Widget* other : qAsConst(writingLoggers())) {
        if (other != this && other->openFile == opened.file())
            return refuseStart(cannotOpen.arg(working, QStringLiteral("%1 is writing it").arg(loggerName(other))));
    }
    switch (opened.lockAndEmpty()) {
    case PlatformFileLock::Lock::taken:
        break;
    case PlatformFileLock::Lock::held:
        return refuseStart(cannotOpen.arg(working, QStringLiteral("another program is writing it")));
    case PlatformFileLock::Lock::failed:
        return refuseStart(cannotOpen.arg(working, opened.errorString()));
    }
    // The file takes the descriptor over; closing it drops the lock. The
    // logger keeps its rows itself (writeRows), so that it always knows
    // which of them reached the file whole.
    filePath = working;
    nonBlocking = opened.isNonBlocking();
    fifo = opened.isFifo();
    if (!file.open(opened.handle(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return refuseStart(cannotOpen.arg(working, file.errorString()));
    opened.release();
    openFile = opened.file();

    rowCells.resize(size_t(channels.size()));
    waitingRows.clear();
    waitingFrom = 0;
    rowCut = false;
    finishingRow = false;
    waitingRows.reserve(size_t(writeBlock) + 256);
    writtenBytes = 0;
    waitingRows += "time\t";
    for (int index = 0; index < channels.size(); ++index) {
        channels[index]->column = index;
        waitingRows += channels[index]->getNameIn().toUtf8().toStdString();
        waitingRows += '\t';
    }
    waitingRows += '\n';
    // The header goes to the file at once, so that a file that cannot take
    // a single line is reported now and not at the first full block.
    if (!writeRows())
        return false;
    logging = true;
    writingLoggers().append(this);
    resetRow(PGuiItem_TimeOfDay::now());
    return true;
}

void PGuiItem_Logger_Widget::stopLogging()
{
    if (!logging)
        return;
    if (!flushRow() || !writeRows())
        return;
    logging = false;
    // Rows a FIFO or a device has not taken yet follow in the background.
    if (waitingRows.size() > waitingFrom) {
        draining = true;
        return;
    }
    closeFile();
}

void PGuiItem_Logger_Widget::closeFile()
{
    retryTimer.stop();
    draining = false;
    finishingRow = false;
    writingLoggers().removeAll(this);
    errno = 0;
    file.close();
    if (file.error() != QFileDevice::NoError)
        failWrite(errno);
}

void PGuiItem_Logger_Widget::addValue(PGuiItem_LoggerChannel_Widget* channel, quint64 value)
{
    if (!logging)
        return;
    char text[maxValueLength];
    storeCell(channel, text, formatValue(text, value));
}

void PGuiItem_Logger_Widget::addValue(PGuiItem_LoggerChannel_Widget* channel, qint64 value)
{
    if (!logging)
        return;
    char text[maxValueLength];
    storeCell(channel, text, formatValue(text, value));
}

void PGuiItem_Logger_Widget::addValue(PGuiItem_LoggerChannel_Widget* channel, float value)
{
    if (!logging)
        return;
    char text[maxValueLength];
    storeCell(channel, text, formatValue(text, value));
}

void PGuiItem_Logger_Widget::storeCell(PGuiItem_LoggerChannel_Widget* channel, const char* text, int length)
{
    // A channel inserted after the start has no cell in this run.
    if (!channel || channel->column < 0 || size_t(channel->column) >= rowCells.size())
        return;
    // One clock read per value, for the row test and the stamp alike. Any
    // other millisecond starts a new row, also an earlier one: at midnight
    // or when the clock is set back every value still gets its own line.
    const QTime now = PGuiItem_TimeOfDay::now();
    if (now != rowTime) {
        if (!flushRow())
            return;
        resetRow(now);
    }
    // Resized in place: the cell keeps its storage from row to row.
    QString& cell = rowCells[size_t(channel->column)];
    cell.resize(length + 1);
    QChar* out = cell.data();
    for (int index = 0; index < length; ++index)
        out[index] = QLatin1Char(text[index]);
    out[length] = QLatin1Char('\t');
    rowDirty = true;
}

void PGuiItem_Logger_Widget::resetRow(const QTime& time)
{
    rowDirty = false;
    rowTime = time;
    for (QString& cell : rowCells) {
        cell.resize(1);
        cell[0] = QLatin1Char('\t');
    }
}

bool PGuiItem_Logger_Widget::flushRow()
{
    if (!rowDirty)
        return true;
    appendStamp(waitingRows, rowTime);
    waitingRows += '\t';
    for (const QString& cell : rowCells) {
        // Cells hold digits, signs, letters and TABs only.
        for (QChar character : cell)
            waitingRows += char(character.unicode());
    }
    waitingRows += '\n';
    rowDirty = false;
    // While a FIFO or a device has rows waiting, the retry timer offers
    // them: each row would only meet the same full pipe.
    if (retryTimer.isActive())
        return true;
    return waitingRows.size() < size_t(writeBlock) || writeRows();
}

// errno is taken right after the write that failed: QFile reports a write
// that stopped short (a full disk, the file size limit) as "Unknown error",
// while the system named the reason when it refused the rest.
bool PGuiItem_Logger_Widget::writeRows()
{
    if (nonBlocking)
        return offerRows();
    const qint64 length = qint64(waitingRows.size());
    errno = 0;
    const qint64 written = file.write(waitingRows.data(), length);
    const int systemError = errno;
    if (written == length) {
        writtenBytes += length;
        waitingRows.clear();
        return true;
    }
    // A row cut short is taken off again, so that the file holds whole rows
    // only. A pipe or a device keeps whatever it took.
    if (!file.isSequential()) {
        const size_t reached = size_t(std::max<qint64>(written, 0));
        const size_t lastRowEnd = reached == 0 ? std::string::npos : waitingRows.rfind('\n', reached - 1);
        file.resize(writtenBytes + (lastRowEnd == std::string::npos ? 0 : qint64(lastRowEnd) + 1));
    }
    failWrite(systemError != 0 ? systemError : (written >= 0 ? EIO : 0));
    return false;
}

bool PGuiItem_Logger_Widget::offerRows()
{
    const int descriptor = file.handle();
    const size_t length = waitingRows.size();
    size_t sent = waitingFrom;
    int systemError = 0;
    while (sent < length) {
        // Up to PIPE_BUF bytes a pipe takes whole or not at all: a piece of
        // whole rows leaves a reader that stops reading with whole rows. Only
        // a row longer than that goes in several pieces.
        size_t end = std::min(length, sent + size_t(PIPE_BUF));
        if (rowCut) {
            // A device takes what room it has, also part of a row. The rest
            // of that row goes alone: a device full for a piece of rows
            // often still takes a few bytes, and its reader then holds whole
            // rows again.
            const size_t rowEnd = waitingRows.find('\n', sent);
            if (rowEnd != std::string::npos)
                end = std::min(end, rowEnd + 1);
        } else if (end < length) {
            const size_t rowEnd = waitingRows.rfind('\n', end - 1);
            if (rowEnd != std::string::npos && rowEnd >= sent)
                end = rowEnd + 1;
        }
        ssize_t written;
        do
            written = ::write(descriptor, waitingRows.data() + sent, end - sent);
        while (written < 0 && errno == EINTR);
        if (written < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                systemError = errno;
            break;
        }
        if (written == 0)
            break;
        const bool whole = size_t(written) == end - sent;
        sent += size_t(written);
        rowCut = waitingRows[sent - 1] != '\n';
        // A device that took part of a piece is full for now, but for the
        // rest of a row it cut.
        if (!whole && !rowCut)
            break;
    }
    const bool tookRows = sent > waitingFrom;
    writtenBytes += qint64(sent - waitingFrom);
    waitingFrom = sent;
    if (systemError != 0) {
        failWrite(systemError);
        return false;
    }
    if (waitingFrom == length) {
        waitingRows.clear();
        waitingFrom = 0;
        retryTimer.stop();
        return true;
    }
    // The rows taken are dropped from the front once they are most of the
    // storage, so that a long backlog is not moved at every write.
    if (waitingFrom > length / 2) {
        waitingRows.erase(0, waitingFrom);
        waitingFrom = 0;
    }
    if (tookRows || !retryTimer.isActive())
        stalledSince = stallClockNow();
    if (!retryTimer.isActive())
        retryTimer.start();
    // The rest of a cut row is all that still waits: it waits as long as
    // the reader does.
    if (finishingRow)
        return true;
    if (stallClockNow() - stalledSince >= rowStallMs) {
        stopForStall(QStringLiteral("%1 took no rows for %2 s").arg(readerName()).arg(rowStallMs / 1000));
        return false;
    }
    if (waitingRows.size() - waitingFrom > size_t(rowBacklogBytes)) {
        stopForStall(QStringLiteral("%1 lets more than %2 bytes of rows wait").arg(readerName()).arg(rowBacklogBytes));
        return false;
    }
    return true;
}

void PGuiItem_Logger_Widget::stopForStall(const QString& reason)
{
    // Every row ends in LF: the rest of the cut row lies among the waiting
    // rows.
    const size_t rowEnd = rowCut ? waitingRows.find('\n', waitingFrom) : std::string::npos;
    if (rowEnd == std::string::npos) {
        failWrite(reason);
        return;
    }
    QString line = QStringLiteral("Can't write file '%1': %2; it holds a cut row, finished once it takes rows again")
                       .arg(filePath, reason);
    if (logging)
        line += QStringLiteral(". Logging stopped");
    // The file stays open, and this logger's, for the rest of the row: the
    // retry timer offers it, and closes the file once it is taken.
    waitingRows.erase(rowEnd + 1);
    waitingRows.erase(0, waitingFrom);
    waitingFrom = 0;
    logging = false;
    rowDirty = false;
    draining = true;
    finishingRow = true;
    enableCheckBox->setChecked(false);
    refuse(line);
}

void PGuiItem_Logger_Widget::setStallClock(std::function<qint64()> clock)
{
    stallClock = std::move(clock);
}

void PGuiItem_Logger_Widget::retryRows()
{
    if (!file.isOpen()) {
        retryTimer.stop();
        return;
    }
    if (offerRows() && draining && waitingRows.empty())
        closeFile();
}

QString PGuiItem_Logger_Widget::readerName() const
{
    return fifo ? QStringLiteral("the program reading this FIFO") : QStringLiteral("the device");
}

void PGuiItem_Logger_Widget::failWrite(int systemError)
{
    // Read before close() replaces the error by its own.
    failWrite(systemError != 0 ? qt_error_string(systemError) : file.errorString());
}

void PGuiItem_Logger_Widget::failWrite(const QString& reason)
{
    QString line = QStringLiteral("Can't write file '%1': %2").arg(filePath, reason);
    if (logging)
        line += QStringLiteral(". Logging stopped");
    // The file keeps the whole rows that reached it; the rest is dropped.
    logging = false;
    writingLoggers().removeAll(this);
    rowDirty = false;
    waitingRows.clear();
    waitingFrom = 0;
    draining = false;
    finishingRow = false;
    retryTimer.stop();
    if (file.isOpen())
        file.close();
    enableCheckBox->setChecked(false);
    refuse(line);
}

void PGuiItem_Logger_Widget::refuse(const QString& line)
{
    // Logged as an edit's refusal is: the window shows it in its status
    // bar and on standard error, not only in the log box.
    qCWarning(editRefusals).noquote() << line;
}

// --- Children ---------------------------------------------------------------------------

bool PGuiItem_Logger_Widget::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(child);
    auto* channel = dynamic_cast<PGuiItem_LoggerChannel_Widget*>(child);
    if (!acceptTreeItemChild(static_cast<AbstractTreeItem*>(widget)) || !channel) {
        log(QvLog_Interface::Type_error, QStringLiteral("PGuiItem_Logger_Widget::insertTreeItemChild(): logger element "
                                                        "can only accept logger channel"));
        return false;
    }
    if (logging) {
        log(QvLog_Interface::Type_error,
            QStringLiteral("PGuiItem_Logger_Widget::insertTreeItemChild(): Channel can not be added while logging"));
        return false;
    }
    if (channels.contains(channel))
        return false;
    // The channel takes the same place among the columns as among the
    // children and in the layout, so that the file's columns, the panel and
    // the project file keep one order.
    if (index < 0 || index > channels.size())
        index = channels.size();
    if (!Plugin_GuiItem_Widget::insertTreeItemChild(index, child))
        return false;
    channel->logger = this;
    channels.insert(index, channel);
    for (int column = index; column < channels.size(); ++column)
        channels.at(column)->column = column;
    return true;
}

bool PGuiItem_Logger_Widget::isTreeItemChildEnabled(AbstractTreeItem* child)
{
    return !logging && Plugin_GuiItem_Widget::isTreeItemChildEnabled(child);
}

QString PGuiItem_Logger_Widget::busyReason() const
{
    return logging ? QStringLiteral("is logging") : QString();
}

void PGuiItem_Logger_Widget::removeOneTreeItemChild(AbstractTreeItem* child)
{
    // Looked up by address: a channel being destroyed no longer answers a
    // dynamic cast. A channel that leaves loses its link, so that, kept
    // elsewhere, it never writes into this logger again.
    for (PGuiItem_LoggerChannel_Widget* candidate : qAsConst(channels)) {
        if (static_cast<AbstractTreeItem*>(candidate) == child) {
            candidate->logger = nullptr;
            childItems.removeOne(candidate);
            channels.removeOne(candidate);
            // The item goes back to whoever removed it; the logger no longer
            // owns its widget. While its children are deleted, the channel
            // is deleted next and stays our child until then: taking it out of
            // the window would walk the window's whole focus chain once per
            // channel.
            if (!isDeletingTreeItemChilds())
                candidate->setParent(nullptr);
            return;
        }
    }
}
