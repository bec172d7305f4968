#ifndef HELPBOX_H
#define HELPBOX_H

#include "qvkavrio_export.h"

#include <QDockWidget>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class AbstractTreeItem;
class OpenFileProcess;
class QCommandLineParser;
class QKeyEvent;
class QTextBrowser;

// The help window: a dock that shows the built-in help pages, composed at
// each click with navigation, generated tables and the documentation of
// every item kind the plug-ins offer (HelpPageComposer). Backspace goes back;
// "kavrio-open:" links open projects through a script request, other files,
// folders and web links open with the desktop's own handler.
class QVKAVRIO_EXPORT HelpBox : public QDockWidget
{
    Q_OBJECT

public:
    // The parser is the program's, read for the command-line page; it is
    // not owned and may be null. Collects the templates and shows the start
    // page ":/help/main.html".
    HelpBox(QCommandLineParser* parser, QWidget* parent);
    ~HelpBox() override;

    // Releases every template through the plug-in that made it; a second
    // call finds none. Must run while the plug-in libraries are mapped.
    void deleteTemplates();

    // Opens what a link names outside the help: a "kavrio-open:" target (a
    // project through executeScript, anything else with the desktop's
    // handler) or an "http://" or "https://" link. False for a help page.
    bool handleLink(const QUrl& link);
    // The stored text of a page, up to its first zero byte; empty, with
    // "HelpBox::readFile: Can't find file %1" (critical), when it cannot be
    // read.
    QString readFile(const QUrl& link) const;
    // Loads the help style sheet ":/stylesheetHelpText.qss" of the program.
    void readStyleSheet();
    // The HTML shown for a help page.
    QString composePage(const QUrl& link) const;

    // Where a "kavrio-open:" target lies: a relative one below the folder
    // above the program's folder, or three folders up when the program runs
    // from a "debug" or "release" folder of a build tree; absolute, cleaned.
    static QString resolveOpenPath(const QString& path, const QString& programFolder);

    const QList<AbstractTreeItem*>& getTemplates() const { return templates; }
    // The pages shown, oldest first; the last is on screen.
    const QList<QUrl>& getHistory() const { return history; }
    // Viewers started from links that have not ended yet.
    const QList<OpenFileProcess*>& getProcesses() const { return processes; }
    QTextBrowser* getTextBrowser() const { return textBrowser; }

signals:
    // A script command for the project to run: "{openProject:<path>}".
    void executeScript(QString script);

public slots:
    void anchorClicked(const QUrl& link);
    void onProcessFinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Starts a viewer on `target`; one that starts nothing goes at once.
    void openOutside(const QString& target);

    QTextBrowser* textBrowser = nullptr;
    QList<AbstractTreeItem*> templates;
    // The GUI item templates lead the list and belong to the set shared
    // with the other readers; this handle keeps them while the help has them.
    std::shared_ptr<void> sharedGuiTemplates;
    int sharedGuiTemplateCount = 0;
    QString styleSheet;
    QList<QUrl> history;
    QCommandLineParser* parser;
    QList<OpenFileProcess*> processes;
};

#endif // HELPBOX_H
