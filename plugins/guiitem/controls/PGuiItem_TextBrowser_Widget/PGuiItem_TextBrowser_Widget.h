#ifndef PGUIITEM_TEXTBROWSER_WIDGET_H
#define PGUIITEM_TEXTBROWSER_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QList>
#include <QString>
#include <QUrl>

class OpenFileProcess;
class QTextBrowser;

// Shows an HTML file named by "path" or by the text of a bound char signal,
// and follows the links of the shown document itself: a local file replaces
// the document (Backspace goes back, F5 reads it again), "kavrio-open:" opens
// a project through the script executor or hands the file to the desktop's
// default program, and a web link goes to that program too.
class PGuiItem_TextBrowser_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_TextBrowser_Widget(PluginInterface_GuiItem* plugin);
    // Viewers still running are left to end on their own and then delete
    // themselves: a document opened for the user stays open.
    ~PGuiItem_TextBrowser_Widget() override;

    // Char signals only.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

    // Setting "path" shows the file at once; the value it already has reads
    // nothing.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;

    // The text up to the first zero byte (Latin-1) is handled as a clicked
    // link: a relative file resolves against the project folder.
    void receiveValue(Signal_PortIn* port, QByteArray bytes) override;
    // A char port's reset shows the document of "path" again.
    void receiveDefault() override;

    // The most documents the history keeps; older ones leave from the front.
    static constexpr int maximumHistory = 1000;

public slots:
    void anchorClicked(QUrl link);
    void onProcessFinished();

protected:
    // Backspace: one document back; F5: the shown document read again.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A relative name below the folder of the document shown last, or below
    // the project folder while no document was shown.
    QString resolveRelative(const QString& name) const;
    // Hands the target to the desktop's default program.
    void startViewer(const QString& target);
    void showLocalDocument(QString path);

    QTextBrowser* textBrowser = nullptr;
    // Local documents shown, oldest first; the last one is on screen.
    QList<QUrl> history;
    QString path;
    // Absolute folder of the local document shown last; empty again when
    // "path" is set, a value arrives or the port is reset.
    QString documentDir;
    // Viewers started that have not ended yet; the item owns them.
    QList<OpenFileProcess*> processes;
};

#endif // PGUIITEM_TEXTBROWSER_WIDGET_H
