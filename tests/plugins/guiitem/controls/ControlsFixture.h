#ifndef CONTROLSFIXTURE_H
#define CONTROLSFIXTURE_H

#include "DataItemPool.h"
#include "MessageCapture.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class AbstractTreeItem;
class DataItem;
class Plugin_GuiItem_Widget;

// Items of the real plug-in PGuiItem_Basic on a panel of real signals: the
// templates come from the template collector once per test suite, and every
// item is a clone of one, as the workbench makes them. The fixture stands in
// for the project around the items: it holds the signal pool (read from the
// XML text below), binds an item's ports when its "data-in" or "data-out"
// names a signal, and writes values into signals the way a script does.
class ControlsFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The template of a kind; null when the plug-in offers none.
    static Plugin_GuiItem_Widget* templateOf(const QString& kind);
    // A new item of the kind, cloned from its template and attached to the
    // pool; the fixture deletes it through its plug-in.
    Plugin_GuiItem_Widget* create(const QString& kind);
    // Sets "data-in" and "data-out" (empty: left unbound).
    void bind(Plugin_GuiItem_Widget* item, const QString& input, const QString& output);

    DataItem* signal(const QString& path);
    // Writes the text into the signal through a port of the signal's type,
    // parsed by the signal's own rule.
    void write(const QString& path, const QString& text);
    void writeBytes(const QString& path, const QByteArray& bytes);

    // A window that holds the widgets, shown and active, so that focus and
    // painting work offscreen.
    QWidget* showInWindow(const QList<QWidget*>& widgets);

    // Lets the event loop run until the condition holds, and no longer: the
    // refresh of a shown value is a screen frame away at most, but a loaded
    // machine may take far longer to get there, so the limit is half a
    // minute.
    static bool waitFor(const std::function<bool()>& condition);
    // Lets the event loop run until whatever an item had waiting for its
    // refresh is on screen: until a timer started now and longer than any
    // screen frame has fired. A check that a value changed nothing on
    // screen is made after it.
    static void settle();

    static QList<AbstractTreeItem*> templates;
    DataItemPool pool;
    MessageCapture messages;
    QList<Plugin_GuiItem_Widget*> items;
    std::unique_ptr<QWidget> window;
};

#endif // CONTROLSFIXTURE_H
