// Push buttons of the real widget plug-in in a loaded project: the click
// actions reach the workbench before the click value is written, and an
// image named relative to the project folder shows, with nothing reported
// missing on the way.
#include "ScriptProject.h"

#include "Signal_PortIn.h"
#include "Signal_PortOwnerDummy.h"

#include <QImage>
#include <QPushButton>
#include <QTest>

namespace {

const QByteArray buttonProject = R"(
  <signals>
    <var name="x" type="uint32" default="3"/>
    <var name="c" type="char"/>
  </signals>
  <layout>
    <pushButton id="reset" title="Reset" on-click="{reset.gui}"/>
    <pushButton id="send" title="Send" data-out="c" on-click="{reset.gui}|var=hit"/>
    <pushButton id="pic" title="Picture" image="pic.png"/>
  </layout>
  <config/>)";

class PushButtonProject : public ScriptProject
{
public:
    // Opens the project beside its picture, in a shown window.
    void load()
    {
        QImage image(11, 6, QImage::Format_ARGB32);
        image.fill(Qt::darkRed);
        ASSERT_TRUE(image.save(path("pic.png"), "PNG"));
        ASSERT_TRUE(open(buttonProject)) << messages.texts().join('\n').toStdString();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, waitLimitMs));
    }

    QPushButton* button(const char* id) const
    {
        Plugin_GuiItem_Widget* found = item(id);
        return found ? found->findChild<QPushButton*>(QStringLiteral("__pushButton")) : nullptr;
    }

    quint64 x() const { return signal("x")->getValue().toULongLong(); }
};

} // namespace

TEST_F(PushButtonProject, ResetGuiClickResetsTheSignals)
{
    load();
    ASSERT_NE(button("reset"), nullptr);
    root()->executeScript("x = 9");
    ASSERT_EQ(x(), 9u);
    QTest::mouseClick(button("reset"), Qt::LeftButton);
    EXPECT_EQ(x(), 3u);
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(PushButtonProject, ClickActionsRunBeforeTheClickValueIsWritten)
{
    load();
    ASSERT_NE(button("send"), nullptr);
    root()->executeScript("x = 9\nc = old");
    Signal_PortOwnerDummy reader(QStringLiteral("reader"));
    ASSERT_TRUE(reader.connectInput(signal("c")));
    QTest::mouseClick(button("send"), Qt::LeftButton);
    EXPECT_EQ(x(), 3u);
    // The reset came first: the click value is the last the signal took.
    ASSERT_TRUE(reader.inPort()->getValue());
    EXPECT_EQ(reader.inPort()->value.bytes(), "hit");
    reader.disconnectInput(nullptr);
}

TEST_F(PushButtonProject, RelativeImageShowsAfterTheLoad)
{
    // The load's own lines: open() forgets those of the fixture's capture.
    LogCapture loadLog;
    load();
    ASSERT_NE(button("pic"), nullptr);
    EXPECT_FALSE(button("pic")->icon().isNull());
    EXPECT_EQ(button("pic")->iconSize(), QSize(11, 6));
    EXPECT_EQ(item("pic")->getKavrioProperty("image"), "pic.png");
    // Nothing was reported missing while the project loaded.
    EXPECT_TRUE(loadLog.texts(QvLog_Interface::Type_error).isEmpty())
        << loadLog.texts(QvLog_Interface::Type_error).join('\n').toStdString();
}
