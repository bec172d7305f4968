#ifndef PGUIITEM_LOGGER_WIDGET_H
#define PGUIITEM_LOGGER_WIDGET_H

#include "PGuiItem_Doc.h"
#include "PlatformFileLock.h"
#include "Plugin_GuiItem_Widget.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class PGuiItem_LoggerChannel_Widget;
class QCheckBox;
class QGroupBox;

// Records the values of the signals bound to its channels into a
// tab-separated text file while its check box is ticked: one header line of
// column titles, then one line per millisecond in which a value arrived,
// stamped with the time of day. The logger itself binds no signal.
class PGuiItem_Logger_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_Logger_Widget(PluginInterface_GuiItem* plugin);
    // Writes the pending row and closes the file before the channels go.
    ~PGuiItem_Logger_Widget() override;

    // The group box shows the title.
    void reload() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // No signal binds to the logger itself.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    // No channel comes in while the logger is logging: the drops, a replace
    // and the browser's menus read it, so they offer none then.
    bool isTreeItemChildEnabled(AbstractTreeItem* child) override;
    // "is logging" while logging: the file is open for this logger alone,
    // and a logger made anew would start an empty one.
    QString busyReason() const override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    QString getIconPath() const override;

    // One value of a channel: kept in the channel's cell of the pending row
    // while logging, dropped otherwise.
    void addValue(PGuiItem_LoggerChannel_Widget* channel, quint64 value);
    void addValue(PGuiItem_LoggerChannel_Widget* channel, qint64 value);
    void addValue(PGuiItem_LoggerChannel_Widget* channel, float value);

    // Opens (emptying) the file and writes the header; false, with the reason
    // logged, when logging could not start. True when already logging. A
    // file another logger of this program or another program is writing is
    // left alone. Every start that fails unticks the box. A FIFO that no
    // program reads is refused at once, never waited for.
    bool startLogging();
    // Writes the pending row and closes the file. Rows a FIFO or a device
    // has not taken yet go on to it in the background (isDraining) until
    // they are taken, or its reader has stalled (rowStallMs).
    void stopLogging();

    // A FIFO or a device is written without ever waiting: rows it cannot
    // take now wait in the logger and are offered again every
    // rowRetryMs. A reader that takes none of them for rowStallMs, or lets
    // more than rowBacklogBytes wait, stops the logger with one line; what
    // it took are whole rows. A device may take part of a row: the rest of
    // that row still goes to it after the stop, once it takes rows again.
    static constexpr int rowRetryMs = 20;
    static constexpr int rowStallMs = 5000;
    static constexpr int rowBacklogBytes = 4 * 1024 * 1024;
    // The clock the stall is measured with, in milliseconds that only go
    // forward; a test drives it by hand. Null: the machine's own.
    static void setStallClock(std::function<qint64()> clock);
    // Stopped, with rows of the last run, or the rest of a row it took in
    // part, still going to a FIFO or device.
    bool isDraining() const { return draining; }

    void setPath(const QString& text) { path = text; }
    const QString& getPath() const { return path; }
    // The file the logger writes: "path" as entered, a relative one below
    // the base path, with any backslash read as a folder separator.
    QString resolvedPath() const;
    bool isLogging() const { return logging; }

    QList<PGuiItem_LoggerChannel_Widget*> channels;
    QGroupBox* groupBox = nullptr;
    QCheckBox* enableCheckBox = nullptr;

public slots:
    void onClicked(bool checked);
    // The check box after a click has toggled it: ticked starts, unticked
    // stops.
    void onReleased();

protected:
    // Logger channels only, and only while not logging; the channel takes
    // the index in the child list, the layout and the file's columns alike.
    bool insertTreeItemChild(int index, AbstractTreeItem* child) override;
    void removeOneTreeItemChild(AbstractTreeItem* child) override;

private:
    // Stores the value's text and its TAB in the channel's cell; a value in
    // another millisecond than the pending row's first writes that row.
    void storeCell(PGuiItem_LoggerChannel_Widget* channel, const char* text, int length);
    // Starts a new empty row stamped `time`.
    void resetRow(const QTime& time);
    // Adds the pending row, when it holds a value, to the rows waiting for
    // the file, and writes them once they fill a block; false after a
    // failed write (logging has then stopped).
    bool flushRow();
    // Writes the waiting rows; on a failure it reports it and stops
    // (failWrite) and answers false. The file then ends after the last row
    // that reached it whole: a row cut short by a full disk or the file
    // size limit is taken off again.
    bool writeRows();
    // writeRows for a FIFO or a device: hands over the waiting rows the
    // file takes now, in pieces of whole rows that a pipe takes whole or
    // not at all, and keeps the rest for the retry timer. After part of a
    // row, the rest of that row goes first, alone.
    bool offerRows();
    // The retry timer: offers the waiting rows again, and closes the file
    // of a stopped logger once they are all taken.
    void retryRows();
    // The reader stalled (the reason says how): logging stops with one
    // line and the waiting rows are dropped. Where the reader holds part of
    // a row, the rest of that row alone still waits for it, so that it gets
    // whole rows once it reads again.
    void stopForStall(const QString& reason);
    // Reports the file's failure with its reason, closes the file, stops
    // logging and unticks the box. The reason is the system's for
    // `systemError` (an errno value), the file's own when it is 0.
    void failWrite(int systemError);
    void failWrite(const QString& reason);
    // The reader of a FIFO, or the device, as the lines name it.
    QString readerName() const;
    // Closes the file and lets it go for other loggers.
    void closeFile();
    // Says why the logger did not or no longer logs, where a user sees it.
    void refuse(const QString& line);

    QString path;
    QFile file;
    // The path `file` was opened with, and the file it is, while it is open.
    QString filePath;
    PlatformFileLock::FileId openFile;
    bool logging = false;
    QTime rowTime;
    std::vector<QString> rowCells;
    bool rowDirty = false;
    // Whole rows not yet written, kept between writes so that its storage
    // is reused, and the bytes that reached the file since the start.
    std::string waitingRows;
    // Where the rows not yet taken begin in waitingRows, for a FIFO or a
    // device that took only some of them.
    size_t waitingFrom = 0;
    qint64 writtenBytes = 0;
    // The file is a FIFO or a device, written without waiting; a FIFO.
    bool nonBlocking = false;
    bool fifo = false;
    bool draining = false;
    // The bytes the FIFO or device took end inside a row.
    bool rowCut = false;
    // Stopped for a stalled reader that holds a cut row: only the rest of
    // that row is still offered, however long the reader takes.
    bool finishingRow = false;
    // Runs while rows wait for a FIFO or a device; `stalledSince` the last
    // time it took rows, or rows began to wait (the stall clock's time).
    QTimer retryTimer;
    qint64 stalledSince = 0;
};

#endif // PGUIITEM_LOGGER_WIDGET_H
