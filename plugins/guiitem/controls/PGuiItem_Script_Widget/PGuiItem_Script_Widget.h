#ifndef PGUIITEM_SCRIPT_WIDGET_H
#define PGUIITEM_SCRIPT_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QString>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

// A script behind an "Execute" button: a click hands the item's inline
// script, or else the text of its ".script" file, to the project's script
// executor (executeScript). The file is shown in an optional editor with an
// optional "Save" button, and written back when the project is saved. The
// item binds no signal.
//
// The editor's text is written to the file only when it stands for that
// file: loaded from it and read back without loss, or edited since. Text
// left from a failed load, from another path or from a file that was not
// clean UTF-8 never overwrites the file on its own.
class PGuiItem_Script_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_Script_Widget(PluginInterface_GuiItem* plugin);

    // Title on the group box, the visibility of editor and buttons, the
    // execute button's text.
    void reload() override;
    // "path" reads the file; a value equal to the current one does nothing,
    // no file access included.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // A relative "path" is read from the new folder once it is known. When
    // the project moves (copyFiles), the file goes along and the editor's
    // text stands for the copy.
    void setBasePath(QString path, bool copyFiles) override;
    // The project's save reaches onSave().
    bool wantsSaveEvent() override;
    // None: the item binds no signal.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

    // Stores "path" and reads the file, without the property's bookkeeping.
    void setPath(const QString& path);
    const QString& getPath() const { return scriptPath; }

public slots:
    // The project is saved: as onSaveClicked().
    void onSave() override;
    // Reads the file into the editor; on failure the editor keeps its text.
    void onLoadClicked();
    // Writes the editor's text to the file when it stands for it (see
    // above): into a new file that then replaces the old one, so a failed
    // write leaves the old file whole.
    void onSaveClicked();
    // Runs the inline script, or else the editor's text with its unsaved
    // edits.
    void onExcuteClicked();

private:
    // Where "path" leads: a relative name below the base path. Empty when
    // there is no path, or a relative one and no base path yet.
    QString resolvedPath() const;
    // The editor's text no longer stands for any file; edits from now on
    // count.
    void untieText();

    QGroupBox* groupBox = nullptr;
    QPlainTextEdit* scriptEdit = nullptr;
    QPushButton* executeButton = nullptr;
    QPushButton* saveButton = nullptr;
    QString scriptPath;
    QString inlineScript;
    QString executeTitle;
    bool executeVisible = true;
    bool saveVisible = false;
    bool scriptVisible = false;
    // The file the editor's text was read from or last written to (empty:
    // none), and that text as read, written back while it is not edited.
    QString textSource;
    QString sourceText;
    // The file last read or tried, so a base path handed again reads (and
    // reports) nothing twice.
    QString triedPath;
};

#endif // PGUIITEM_SCRIPT_WIDGET_H
