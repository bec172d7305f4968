// The program's built-in style sheets and About logo: how they are stored in
// its resources, and what they do to a window built like the workbench's, a
// menu bar over the real panel with real GUI items from the plug-in beside a
// few standard widgets, grabbed and probed pixel by pixel.
#include "GuiItemPool.h"
#include "MessageCapture.h"
#include "PluginManager.h"
#include "Version.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResource>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

// The resources live in the program's static library.
static void initAppResources()
{
    Q_INIT_RESOURCE(app);
}

namespace {

QByteArray resourceBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString sheetText(const char* path)
{
    return QString::fromUtf8(resourceBytes(QString::fromLatin1(path)));
}

// "default" for ":/stylesheet-default.qss", to name the cases of a table.
template <typename Case>
std::string sheetName(const ::testing::TestParamInfo<Case>& info)
{
    QString name = QString::fromLatin1(info.param.path).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    name.remove(QStringLiteral("stylesheet")).remove(QLatin1Char('-'));
    return name.toStdString();
}

// What Qt said, less the offscreen platform's note that it cannot pass size
// hints on to a window.
QStringList complaints(const MessageCapture& messages)
{
    QStringList texts = messages.texts();
    texts.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    return texts;
}

// A point of `widget` at which none of its children lies, `inset` pixels
// inside its contents (clear of frames); what shows there is the widget's own
// background or, when it has none, its parent's.
QPoint bareSpot(QWidget* widget, int inset)
{
    // Every pixel: the gap between two items may be one pixel wide.
    const QRect area = widget->contentsRect().adjusted(inset, inset, -inset, -inset);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!widget->childAt(x, y))
                return {x, y};
    return {-1, -1};
}

// The workbench's window in small: menus with a separator and a disabled
// entry, the panel with a label, a line edit and a graph, and the standard
// widgets of the docks beside it.
class StyledWindow
{
public:
    StyledWindow()
    {
        QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("&Load Configuration..."));
        file->addSeparator();
        file->addAction(QStringLiteral("&Save Configuration..."))->setEnabled(false);
        lastMenu = window.menuBar()->addMenu(QStringLiteral("&View"))->menuAction();

        auto* central = new QWidget;
        auto* layout = new QHBoxLayout(central);
        panel = new GuiItemPool;
        layout->addWidget(panel, 2);
        auto* side = new QVBoxLayout;
        auto* title = new QLabel(QStringLiteral("Properties"));
        title->setObjectName(QStringLiteral("__title"));
        side->addWidget(title);
        side->addWidget(new QPushButton(QStringLiteral("Apply")));
        auto* tabs = new QTabWidget;
        tabs->addTab(new QPlainTextEdit(QStringLiteral("log line")), QStringLiteral("Log"));
        side->addWidget(tabs);
        layout->addLayout(side, 1);
        window.setCentralWidget(central);
        window.statusBar()->addWidget(new QLabel(QStringLiteral("Kavrio Version 2.38.0")));
        window.resize(720, 420);

        QDomDocument document;
        document.setContent(QStringLiteral(R"(<layout>
            <label title="Speed"/>
            <lineEdit title="Setpoint"/>
            <graph title="Trend"/>
        </layout>)"));
        for (QDomNode node = document.documentElement().firstChild(); !node.isNull(); node = node.nextSibling())
            panel->importChildFromXmlX(node, Version(2, 38, 0), -1);
    }

    Plugin_GuiItem_Widget* item(int index) const
    {
        return dynamic_cast<Plugin_GuiItem_Widget*>(panel->getTreeItemChildAt(index));
    }
    Plugin_GuiItem_Widget* label() const { return item(0); }
    Plugin_GuiItem_Widget* graph() const { return item(2); }

    void apply(const QString& sheet)
    {
        window.setStyleSheet(sheet);
        window.show();
        QCoreApplication::processEvents();
        image = window.grab().toImage();
    }

    QColor pixel(QWidget* widget, QPoint at) const { return image.pixelColor(widget->mapTo(&window, at)); }

    QMainWindow window;
    GuiItemPool* panel = nullptr;
    QAction* lastMenu = nullptr;
    QImage image;
};

class StyleSheetResources : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initAppResources(); }
    static void TearDownTestSuite() { PluginManager::unloadAll(); }
};

// --- Storage ----------------------------------------------------------------------------

struct StoredSheet
{
    const char* path;
    bool mustBeCompressed;
};

void PrintTo(const StoredSheet& sheet, std::ostream* out)
{
    *out << sheet.path;
}

class StoredSheets : public StyleSheetResources, public ::testing::WithParamInterface<StoredSheet>
{
};

// The help box reads its sheet as UTF-8 up to the first NUL, as the window
// reads the others; a sheet that Qt cannot parse shows only as a warning.
TEST_P(StoredSheets, CompressedAsPromisedUtf8AndParsedWithoutComplaint)
{
    const QString path = QString::fromLatin1(GetParam().path);
    const QResource resource(path);
    ASSERT_TRUE(resource.isValid());
    if (GetParam().mustBeCompressed) {
        EXPECT_NE(resource.compressionAlgorithm(), QResource::NoCompression);
    }

    const QByteArray bytes = resourceBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains('\0'));
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    EXPECT_EQ(state.invalidChars, 0);
    EXPECT_EQ(state.remainingChars, 0);

    StyledWindow styled;
    ASSERT_NE(styled.graph(), nullptr) << "the graph comes from the plug-in";
    MessageCapture messages;
    styled.apply(text);
    EXPECT_EQ(complaints(messages), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Resources, StoredSheets,
                         ::testing::Values(StoredSheet{":/stylesheet-default.qss", true},
                                           StoredSheet{":/stylesheet-blue.qss", true},
                                           StoredSheet{":/stylesheet-lumeno.qss", true},
                                           StoredSheet{":/stylesheetHelpText.qss", false}),
                         sheetName<StoredSheet>);

// --- What each style paints -------------------------------------------------------------

struct StyleLook
{
    const char* path;
    QColor menuBar;
    int menuBarMinimumHeight;
    // The panel's background lies between these two colours, channel by
    // channel (a gradient spans them, a plain colour has both the same).
    QColor panelFrom;
    QColor panelTo;
    QColor graphAxis;
    QColor editHoverBorder;
};

void PrintTo(const StyleLook& look, std::ostream* out)
{
    *out << look.path;
}

class StyleLooks : public StyleSheetResources, public ::testing::WithParamInterface<StyleLook>
{
};

bool within(const QColor& colour, const QColor& from, const QColor& to)
{
    auto inRange = [](int value, int a, int b) { return value >= qMin(a, b) - 2 && value <= qMax(a, b) + 2; };
    return inRange(colour.red(), from.red(), to.red()) && inRange(colour.green(), from.green(), to.green())
           && inRange(colour.blue(), from.blue(), to.blue());
}

TEST_P(StyleLooks, MenuBarPanelItemsAndInstrumentsTakeTheirColours)
{
    const StyleLook& look = GetParam();
    StyledWindow styled;
    ASSERT_NE(styled.graph(), nullptr);
    styled.apply(sheetText(look.path));

    // The whole bar in one colour: behind the entries and right of them.
    QMenuBar* bar = styled.window.menuBar();
    const QRect entry = bar->actionGeometry(styled.lastMenu);
    EXPECT_EQ(styled.pixel(bar, entry.topLeft() + QPoint(1, 1)), look.menuBar);
    EXPECT_EQ(styled.pixel(bar, QPoint(entry.right() + 40, bar->height() / 2)), look.menuBar);
    EXPECT_GE(bar->height(), look.menuBarMinimumHeight);

    // The panel between its items, and an item between its own widgets.
    auto* container = qobject_cast<QGroupBox*>(styled.panel->getContainer());
    ASSERT_NE(container, nullptr);
    const std::pair<QWidget*, int> spots[] = {{container, 4}, {styled.label(), 0}};
    for (auto [widget, inset] : spots) {
        const QPoint spot = bareSpot(widget, inset);
        ASSERT_NE(spot, QPoint(-1, -1)) << widget->metaObject()->className();
        const QColor colour = styled.pixel(widget, spot);
        EXPECT_TRUE(within(colour, look.panelFrom, look.panelTo))
            << widget->metaObject()->className() << " shows " << colour.name(QColor::HexArgb).toStdString();
    }

    // The instrument rules reach the graph by its class name.
    EXPECT_EQ(styled.graph()->property("axis_color").value<QColor>(), look.graphAxis);
}

// Edit mode marks the item under the mouse, and only in edit mode.
TEST_P(StyleLooks, ItemUnderTheMouseShowsItsBoundsInEditMode)
{
    const StyleLook& look = GetParam();
    StyledWindow styled;
    Plugin_GuiItem_Widget* label = styled.label();
    ASSERT_NE(label, nullptr);
    label->setAttribute(Qt::WA_UnderMouse);

    styled.apply(sheetText(look.path));
    EXPECT_NE(styled.pixel(label, QPoint(0, label->height() / 2)), look.editHoverBorder);

    label->onSetEditMode(true);
    styled.image = styled.window.grab().toImage();
    EXPECT_EQ(styled.pixel(label, QPoint(0, label->height() / 2)), look.editHoverBorder);
}

// Each sheet gives the clock gauge's and the radar map's label font in
// pixels: a bare number would be ignored and leave them in Qt's default size.
TEST_P(StyleLooks, GaugeLabelFontsAreElevenPixels)
{
    const std::pair<const char*, const char*> kinds[] = {{"clockGauge", "PGuiItem_ClockGauge_Widget"},
                                                         {"radarMap", "PGuiItem_RadarMap_Widget"}};
    for (const auto& [kind, className] : kinds) {
        SCOPED_TRACE(kind);
        QMainWindow window;
        auto* panel = new GuiItemPool;
        window.setCentralWidget(panel);
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QStringLiteral("<%1 title=\"Dial\"/>").arg(QLatin1String(kind))));
        panel->importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1);
        auto* item = dynamic_cast<Plugin_GuiItem_Widget*>(panel->getTreeItemChildAt(0));
        ASSERT_NE(item, nullptr);
        ASSERT_STREQ(item->metaObject()->className(), className);

        MessageCapture messages;
        window.setStyleSheet(sheetText(GetParam().path));
        window.resize(400, 300);
        window.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(item->property("axis_font_size"), QVariant(11));
        EXPECT_EQ(item->property("axis_font_family"), QVariant(QStringLiteral("Source Sans Pro")));
        EXPECT_TRUE(complaints(messages).isEmpty()) << complaints(messages).join('\n').toStdString();
    }
}

// The terminal views print in a fixed-pitch font; the text browser shows its
// HTML pages in the panel's font.
TEST_P(StyleLooks, TerminalViewsAreFixedPitchAndPagesAreNot)
{
    QMainWindow window;
    auto* panel = new GuiItemPool;
    window.setCentralWidget(panel);
    for (const char* kind : {"textEdit", "plainTextEdit", "textBrowser"}) {
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QStringLiteral("<%1/>").arg(QLatin1String(kind))));
        panel->importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1);
    }
    window.setStyleSheet(sheetText(GetParam().path));
    window.show();
    QCoreApplication::processEvents();

    const QString fixed = QStringLiteral("Courier New");
    for (const char* area : {"__textEdit", "__plainTextEdit"}) {
        auto* widget = panel->findChild<QWidget*>(QLatin1String(area));
        ASSERT_NE(widget, nullptr) << area;
        EXPECT_EQ(widget->font().family(), fixed) << area;
    }
    auto* browser = panel->findChild<QWidget*>(QStringLiteral("__textBrowser"));
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(browser->font().family(), fixed);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, StyleLooks,
    ::testing::Values(StyleLook{":/stylesheet-default.qss", QColor("#5EA290"), 0, QColor("#F0F0F0"),
                                QColor("#F0F0F0"), QColor(Qt::red), QColor(Qt::black)},
                      StyleLook{":/stylesheet-blue.qss", QColor("#5EA290"), 0, QColor(2, 22, 48),
                                QColor(16, 80, 150), QColor(131, 183, 235), QColor(215, 232, 249)},
                      StyleLook{":/stylesheet-lumeno.qss", QColor("#e9e6e7"), 30, QColor(Qt::white),
                                QColor(Qt::white), QColor("#812161"), QColor("#812161")}),
    sheetName<StyleLook>);

// --- The help text and the About logo ---------------------------------------------------

// The help box puts its sheet into every page's header.
TEST_F(StyleSheetResources, HelpTextSheetStylesBodyAndHeadings)
{
    QTextDocument page;
    page.setHtml(QStringLiteral("<head><style>%1</style></head><body><h1>Title</h1><h3>Part</h3><p>Text</p></body>")
                     .arg(sheetText(":/stylesheetHelpText.qss")));

    const QTextBlock heading = page.begin();
    const QTextCharFormat headingFormat = heading.begin().fragment().charFormat();
    EXPECT_EQ(heading.text(), QStringLiteral("Title"));
    EXPECT_EQ(headingFormat.foreground().color(), QColor(Qt::white));
    EXPECT_EQ(heading.blockFormat().background().color(), QColor("#9bc3b7"));

    // Qt's rich text sizes headings by their level whatever a sheet says, so
    // only the body's size shows.
    const QTextCharFormat textFormat = heading.next().next().begin().fragment().charFormat();
    EXPECT_EQ(textFormat.foreground().color(), QColor("#928285"));
    EXPECT_EQ(textFormat.font().pixelSize(), 14);
    EXPECT_FALSE(textFormat.font().bold());
    EXPECT_FALSE(textFormat.font().italic());
}

TEST_F(StyleSheetResources, AboutLogoIsAnImageOfBannerShape)
{
    const QImage logo(QStringLiteral(":/images/logo-desktop-en.png"));
    ASSERT_FALSE(logo.isNull());
    EXPECT_GE(logo.width(), 2 * logo.height());
    EXPECT_LE(logo.width(), 400);
    EXPECT_TRUE(logo.hasAlphaChannel());
}

} // namespace
