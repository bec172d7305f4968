#ifndef PGUIITEM_LOGGER_WIDGET_H
#define PGUIITEM_LOGGER_WIDGET_H

#include "PGuiItem_Doc.h"
#include "PlatformFileLock.h"
#include "Plugin_GuiItem_Widget.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QTime>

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
    // Writes the pending row and closes the file.
    void stopLogging();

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
    // Reports the file's failure with its reason, closes the file, stops
    // logging and unticks the box. The reason is the system's for
    // `systemError` (an errno value), the file's own when it is 0.
    void failWrite(int systemError);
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
    qint64 writtenBytes = 0;
};

#endif // PGUIITEM_LOGGER_WIDGET_H
