// The plug-in as the workbench meets it: the file in the build's plug-in
// folder, its metadata, the root object's casts and factory, and the built-in
// resources and help texts of every item kind.
#include "ControlsFixture.h"

#include "GuiItemTemplates.h"
#include "KavrioProperty.h"
#include "Platform.h"
#include "PluginInterface_GuiItem.h"
#include "PluginManager.h"
#include "Plugin_GuiItem_Widget.h"
#include "Signal_PortIn.h"
#include "Signal_PortOut.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>
#include <QPixmap>
#include <QPluginLoader>

#include <set>

namespace {

// Used three ways: as the file's base name, as the key given to PluginManager::load, and as the
// root of the ":/PGuiItem_Basic/" resource folders that are spelled out further down. The class
// name in the metadata is the same word, so a rename has to touch the literals too.
const QString pluginName = QStringLiteral("PGuiItem_Basic");

// Joins the directory fixed at compile time by KAVRIO_PLUGIN_DIR with the platform's library
// suffix. It only builds the path and does not look whether the file exists; the collector test
// checks that itself.
QString pluginPath()
{
    return QDir(QStringLiteral(KAVRIO_PLUGIN_DIR)).absoluteFilePath(pluginName + Platform::pluginSuffix());
}

// Returns the raw bytes of a resource. A file that cannot be opened gives "<missing path>" instead
// of an empty array, so the comparison that follows fails and its message shows which resource was
// absent.
QByteArray readResource(const QString& path)
{
    // Opened without QIODevice::Text, so "\r\n" stays two bytes. The expected briefs and pages
    // spell out those line ends and would no longer match after translation.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing ") + path.toUtf8() + '>';
    // An existing but empty resource returns an empty array, which is distinct from the missing
    // marker.
    return file.readAll();
}

// The header of every element table, then rows alternating in colour.
QString styleSheetDoc(const char* className, const QList<QStringList>& rows)
{
    // The two blanks between "<table>" and "<tr" are part of the expected text. Entries for kinds
    // whose table lacks them remove them with replace(), which does nothing when its pattern is
    // not found. Changing this wording therefore silently disables those replacements, and the
    // mismatch shows up only in the comparison with the item's help text.
    QString text = QStringLiteral("Widget class: %1<br/>Elements:<table>  <tr style='background-color:#B7DEE8'>"
                                  "<th>Element</th><th>Class</th><th>ID</th></tr>")
                       .arg(QString::fromLatin1(className));
    // The header row is #B7DEE8, so row 0 takes the other colour, #DAEEF3, row 1 takes #B7DEE8
    // again, and so on. Rows must hold at least three cells, for element, class and ID, because
    // they are indexed without a check. The four values go in through one arg() call, so a percent
    // sign inside a cell is not taken for a place marker.
    for (int i = 0; i < rows.size(); ++i)
        text += QStringLiteral("<tr style='background-color:%1'><td>%2</td><td>%3</td><td>%4</td></tr>")
                    .arg(i % 2 ? QStringLiteral("#B7DEE8") : QStringLiteral("#DAEEF3"), rows[i][0], rows[i][1],
                         rows[i][2]);
    // "</table> See" is also the anchor where the graph, imageBuffer and oscilloscope entries
    // insert a second table. The blank before "See" must stay for those replacements to match.
    return text + QStringLiteral("</table> See the <a href=':/help/stylesheet.html'>style sheet</a> page for more "
                                 "information on style sheet.");
}

// These shared rows have to be defined before generatorChannelStyle and the kinds list. Objects at
// namespace scope in one source file are initialised in the order of their definition, so a later
// position would have the tables built from strings that do not exist yet.
const QStringList titleRow{"Title label", "QLabel", "__title"};
// Kept apart from the title row because several kinds have a title but no unit, such as tree and
// graph.
const QStringList unitRow{"Unit label", "QLabel", "__unit"};

// Shared by the five signalGeneratorChannel kinds. The table names the base widget class rather
// than a class per wave form, so one expected text serves them all.
const QString generatorChannelStyle =
    styleSheetDoc("PGuiItem_SignalGeneratorChannel_Widget",
                  {{"Signal generator channel", "QLabel", "__signalGeneratorChannel"}, titleRow});

// The ${...} markers are expected literally, since the test reads the resource file itself and not
// the page after substitution. There is no line end after ${properties}; lineEdit's page has one,
// which is why its entry appends "\r\n". The text up to "<h2>" also serves as the expected opening
// of pages that have no full text here.
const QByteArray standardPage = "<H1>${name}</H1>\r\n<br/>${icon}<br/>\r\n\r\n${brief}\r\n\r\n<h2>Properties</h2>\r\n"
                                "${properties}";

// The image buffer's page adds an overview and, after the properties, the
// published packet header as its annex.
const QByteArray imageBufferPage =
    "<H1>${name}</H1>\r\n"
    "<br/>${icon}<br/>\r\n"
    "\r\n"
    "${brief}\r\n"
    "\r\n"
    "<h2>Overview</h2>\r\n"
    "This widget enables the display of data points in an x, y image graph where the value of each point is mapped to a color.<br/>\r\n"
    "<img src=\":/PGuiItem_Basic/imageBuffer/help/screenShot.png\"/><br/>\r\n"
    "In order to display data points, the widget must receive data packets from the connected signal.<br/>\r\n"
    "Each packet must contain:\r\n"
    "<ul>\r\n"
    "<li>A header as defined by PGuiItem_ImageBuffer_Header (see below annex)</li>\r\n"
    "<li>Followed by a data array of items as defined by PGuiItem_ImageBuffer_Header.dataFormat</li>\r\n"
    "</ul>\r\n"
    "Note that the struct size must be:\r\n"
    "<ul>\r\n"
    "<li>As defined by PGUIITEM_IMAGEBUFFER_HEADER_SIZE for the PGuiItem_ImageBuffer_Header</li>\r\n"
    "</ul>\r\n"
    "There should also be no gap between the header and the follwing data array.\r\n"
    "\r\n"
    "<h2>Properties</h2>\r\n"
    "${properties}\r\n"
    "\r\n"
    "<h2>Annex 1: Packet data format (Extract of the Kavrio widget source code)</h2>\r\n"
    "<pre>\r\n"
    "${instert-resource::/PGuiItem_Basic/imageBuffer/pguiitem_imagebuffer_types.h}\r\n"
    "</pre>";

// The radar map's page adds an overview and, after the properties, the
// published packet header as its annex.
const QByteArray radarMapPage =
    "<H1>${name}</H1>\r\n"
    "<br/>${icon}<br/>\r\n"
    "\r\n"
    "${brief}\r\n"
    "\r\n"
    "<h2>Overview</h2>\r\n"
    "This widget displays targets in a radar map: each target is drawn at its angle and distance, with its own colour, shape, size and orientation.<br/>\r\n"
    "<img src=\":/PGuiItem_Basic/radarMap/help/screenShot.png\"/><br/>\r\n"
    "In order to display targets, the widget must receive data packets from the connected signal. Each packet replaces all targets shown.<br/>\r\n"
    "Each packet must contain:\r\n"
    "<ul>\r\n"
    "<li>A header as defined by PGuiItem_RadarMap_Header (see below annex)</li>\r\n"
    "<li>Followed by PGuiItem_RadarMap_Header.rawDataLength items of PGuiItem_RadarMap_RawData0</li>\r\n"
    "</ul>\r\n"
    "Note that the struct size must be:\r\n"
    "<ul>\r\n"
    "<li>As defined by PGUIITEM_RADARMAP_HEADER_SIZE for the PGuiItem_RadarMap_Header</li>\r\n"
    "<li>As defined by PGUIITEM_RADARMAP_RAWDATA0_SIZE for the PGuiItem_RadarMap_RawData0</li>\r\n"
    "</ul>\r\n"
    "There should also be no gap between the header and the following data array. Targets outside the angle-min to angle-max or range-min to range-max limits are not shown.\r\n"
    "\r\n"
    "<h2>Properties</h2>\r\n"
    "${properties}\r\n"
    "\r\n"
    "<h2>Annex 1: Packet data format (Extract of the Kavrio widget source code)</h2>\r\n"
    "<pre>\r\n"
    "${instert-resource::/PGuiItem_Basic/radarMap/pguiitem_radarmap_types.h}\r\n"
    "</pre>";

// One row of expectations for an item kind. The list fills it by position, so reordering the
// fields or inserting one in the middle shifts the values of the rows. The last two fields have
// defaults and may be left out, but holdsChildren can only be set when iconPath is written as
// well: group repeats "images/toolIcon.png" just to reach the true after it.
struct KindCase
{
    // Serves as the expected object type, as the name given to templateOf() and create(), and as
    // the folder name below ":/PGuiItem_Basic/". The three must agree, and case matters.
    const char* kind;
    // Compared character for character with what the item reports, so it follows the plug-in's
    // text exactly as it stands.
    const char* displayName;
    // The whole content of help/brief.html, including its line ends. These differ between kinds:
    // label and textBrowser end in two "\r\n", the others in one.
    QByteArray brief;
    // Empty: a page of the kind's own.
    QByteArray page;
    // The complete help text of the item's "style-sheet" property. It is empty for kinds whose
    // property carries no such text, for example channel and muxDemux; the comparison is still
    // made for them, so a text appearing there fails the test.
    QString styleSheet;
    // Where the tool icon lies below the kind's folder.
    const char* iconPath = "images/toolIcon.png";
    // Expected answer of acceptsTreeItemChilds(). It is true for containers such as graph, group
    // and tab, and also for tabPage, which is itself a page of another container.
    bool holdsChildren = false;
};

// In the order the plug-in hands them out: the tool box's order, in which
// the graph comes before its channel and both before the label.
const QList<KindCase> kinds{
    {"barGauge", "Bar Bauge", "Display data in a linear gauge\r\n", standardPage,
     "Widget class: PGuiItem_BarGauge_Widget<br/>See the <a href=':/help/stylesheet.html'>style sheet</a> page for "
     "more information on style sheet."},
    {"checkBox", "Check Box", "Display and modify boolean data by ticking a check box\r\n", standardPage,
     styleSheetDoc("PGuiItem_CheckBox_Widget", {{"Check box", "QCheckBox", "__checkBox"}})},
    // The clock gauge's table names the Qt properties a style sheet sets,
    // the font rows under names of their own.
    {"clockGauge", "Clock Gauge", "Display data in a radial gauge\r\n", standardPage,
     styleSheetDoc("PGuiItem_ClockGauge_Widget",
                   {{"Gauge axis text color", "PGuiItem_ClockGauge_Widget", "axis_text_color"},
                    {"Gauge axis text font family", "PGuiItem_ClockGauge_Widget", "text_font_family"},
                    {"Gauge axis text font size", "PGuiItem_ClockGauge_Widget", "text_font_size"},
                    {"Gauge border", "PGuiItem_ClockGauge_Widget", "frame_color"},
                    {"Gauge fill color", "PGuiItem_ClockGauge_Widget", "frame_fill_color"},
                    {"Gauge axis color", "PGuiItem_ClockGauge_Widget", "axis_color"},
                    {"Gauge niddle border color", "PGuiItem_ClockGauge_Widget", "niddle_color"},
                    {"Gauge niddle fill color", "PGuiItem_ClockGauge_Widget", "niddle_fill_color"},
                    {"Gauge arc color", "PGuiItem_ClockGauge_Widget", "arc_color"},
                    {"Gauge arc fill color", "PGuiItem_ClockGauge_Widget", "arc_fill_color"}})
         .replace("<table>  <tr", "<table><tr")
         .replace("<th>ID</th>", "<th>Property</th>")},
    {"comboBox", "Combo Box", "Display and modify data by selecting it from a drop down box\r\n", standardPage,
     styleSheetDoc("PGuiItem_ComboBox_Widget", {{"Combo box", "QComboBox", "__comboBox"}, titleRow, unitRow})},
    {"graph", "Graph", "Display data in a graph using one or more graph channels\r\n", standardPage,
     styleSheetDoc("PGuiItem_Graph_Widget", {titleRow}).replace(
         "</table> See",
         "</table> css properties:<table>  <tr style='background-color:#B7DEE8'><th>Property name</th><th>Assigned "
         "to</th></tr><tr style='background-color:#DAEEF3'><td>qproperty-legend_color</td><td>Color of the legend "
         "text</td></tr><tr style='background-color:#B7DEE8'><td>qproperty-grid_color</td><td>Color of the "
         "grid</td></tr><tr style='background-color:#DAEEF3'><td>qproperty-axis_color</td><td>Color of the "
         "axis</td></tr></table> See"),
     "graphImages/toolIcon.png", true},
    {"channel", "Graph Channel", "Display data in a graph using one or more graph channels\r\n", standardPage,
     QString(), "channelImages/toolIcon.png"},
    {"group", "Group box", "Group widgets together using vertical, horizontal or floating layout\r\n", standardPage,
     styleSheetDoc("PGuiItem_Group_Widget", {{"Group box", "QGroupBox", "__group"}}), "images/toolIcon.png", true},
    {"image", "Image", "Display data as image or static images\r\n", standardPage,
     styleSheetDoc("PGuiItem_Image_Widget", {{"Image", "QLabel", "__image"}, titleRow, unitRow})},
    {"imageBuffer", "ImageBuffer", "Display an x,y image buffer\r\n", imageBufferPage,
     styleSheetDoc("PGuiItem_ImageBuffer_Widget",
                   {{"Image", "QLabel", "__image"},
                    {"Title label", "QLabel", "__title"},
                    {"Unit label min", "QLabel", "__labelMin"},
                    {"Unit label max", "QLabel", "__labelMax"}})
         .replace("<table>  <tr", "<table><tr")
         .replace("</table> See",
                  "</table> <table> <tr style='background-color:#B7DEE8'><th>Element</th><th>Class</th>"
                  "<th>Property</th></tr><tr style='background-color:#DAEEF3'><td>Legend width in pixel</td>"
                  "<td>PGuiItem_ImageBuffer_Widget</td><td>legend_width</td></tr>"
                  "<tr style='background-color:#B7DEE8'><td>Legend height in pixel</td>"
                  "<td>PGuiItem_ImageBuffer_Widget</td><td>legend_height</td></tr></table> See")},
    {"label", "Label", "Display data as text or static text\r\n\r\n", standardPage,
     styleSheetDoc("PGuiItem_Label_Widget", {{"Label", "QLabel", "__label"}, titleRow, unitRow})},
    {"lineEdit", "Line Edit", "Display and modify data using a single line of plain text.\r\n",
     standardPage + "\r\n",
     styleSheetDoc("PGuiItem_LineEdit_Widget", {{"Line edit", "QLineEdit", "__lineEdit"}, titleRow, unitRow})},
    {"logger", "Logger", "Log one or more data channel into a file\r\n", standardPage,
     styleSheetDoc("PGuiItem_Logger_Widget",
                   {{"Group", "QGroupBox", "__group"}, {"Enable check box", "QCheckBox", "__enable"}})
         .replace("<br/>Elements:<table>", "<br/><table>"),
     "loggerImages/toolIcon.png", true},
    {"loggerChannel", "Logger Channel", "Log one or more data channel into a file\r\n", standardPage,
     styleSheetDoc("PGuiItem_LoggerChannel_Widget", {{"Logger channel", "QLabel", "__loggerChannel"}, titleRow}),
     "loggerChannelImages/toolIcon.png"},
    // No style sheet row: the item shows nothing of its own.
    {"muxDemux", "Mux-Demux", "Signal multiplexer or signal demultiplexer\r\n", standardPage, QString(),
     "muxDemuxImages/toolIcon.png", true},
    {"namedPipeClient", "Named Pipe Client", "Comunicate through a windows named pipe (client)\r\n", standardPage,
     QString()},
    {"namedPipeServer", "Named Pipe Server", "Comunicate through a windows named pipe (server)\r\n", standardPage,
     QString()},
    // The oscilloscope's page lists its features; its channel shares both
    // pages.
    {"oscilloscope", "Oscilloscope",
     "Full featuresd embedded oscilloscope with multiple channel, synchronous sampling, zoom, ...\r\n", QByteArray(),
     styleSheetDoc("PGuiItem_Oscilloscope_Widget", {titleRow})
         .replace("</table> See",
                  "</table> css properties:<table>  <tr style='background-color:#B7DEE8'><th>Property name</th>"
                  "<th>Assigned to</th></tr><tr style='background-color:#DAEEF3'><td>qproperty-axis_color</td>"
                  "<td>Color of the axis</td></tr><tr style='background-color:#B7DEE8'><td>qproperty-grid_color</td>"
                  "<td>Color of the grid</td></tr><tr style='background-color:#DAEEF3'><td>qproperty-legend_color"
                  "</td><td>Color of the legend text</td></tr></table> See"),
     "graphImages/toolIcon.png", true},
    {"oscilloscopeChannel", "Oscilloscope Channel",
     "Full featuresd embedded oscilloscope with multiple channel, synchronous sampling, zoom, ...\r\n", QByteArray(),
     QString(), "channelImages/toolIcon.png"},
    {"plainTextEdit", "Plain Text Edit", "Display data as multiline plain text\r\n", standardPage,
     styleSheetDoc("PGuiItem_PlainTextEdit_Widget",
                   {{"Edit area", "QPlainTextEdit", "__plainTextEdit"}, titleRow, unitRow})},
    {"pushButton", "Push Button", "Trigger an action when the button is pressed\r\n", standardPage,
     styleSheetDoc("PGuiItem_PushButton_Widget", {{"Push button", "QPushButton", "__pushButton"}})},
    {"radarMap", "Radar Map", "Display data in a radar map / polar plot\r\n", radarMapPage,
     styleSheetDoc("PGuiItem_RadarMap_Widget",
                   {{"Gauge text color", "PGuiItem_RadarMap_Widget", "axis_text_color"},
                    {"Gauge text font family", "PGuiItem_RadarMap_Widget", "axis_font_family"},
                    {"Gauge text font size", "PGuiItem_RadarMap_Widget", "axis_font_size"},
                    {"Gauge border", "PGuiItem_RadarMap_Widget", "frame_color"},
                    {"Gauge fill color", "PGuiItem_RadarMap_Widget", "frame_fill_color"},
                    {"Gauge axis color", "PGuiItem_RadarMap_Widget", "axis_color"}})
         .replace("<table>  <tr", "<table><tr")
         .replace("<th>ID</th>", "<th>Property</th>")},
    {"script", "Script",
     "Script widget displays a push button to automatize action like setting signal values, item properties, or "
     "triggering Kavrio actions.\r\n",
     QByteArray(),
     styleSheetDoc("PGuiItem_Script_Widget", {{"Edit area", "QPlainTextEdit", "__script"},
                                              {"Execute button", "QPushButton", "__execute"},
                                              {"Save button", "QPushButton", "__save"}})},
    // The generator's table has no "Elements:" caption; the channels share
    // their base's table.
    {"signalGenerator", "Signal Generator", "Generate one or more signals\r\n", standardPage,
     styleSheetDoc("PGuiItem_SignalGenerator_Widget",
                   {{"Group", "QGroupBox", "__group"}, {"Enable check box", "QCheckBox", "__enable"}})
         .replace("<br/>Elements:<table>", "<br/><table>"),
     "signalGeneratorImages/toolIcon.png", true},
    {"signalGeneratorChannelImageBuffer", "Signal Generator Channel: Image Buffer (random)",
     "Random data for image buffer\r\n", standardPage, generatorChannelStyle,
     "signalGeneratorChannelImages/toolIcon.png"},
    {"signalGeneratorChannelSine", "Signal Generator Channel: Sine", "Generate a sine wave\r\n", standardPage,
     generatorChannelStyle, "signalGeneratorChannelImages/toolIcon.png"},
    {"signalGeneratorChannelSquare", "Signal Generator Channel: Square", "Generate a square wave\r\n", standardPage,
     generatorChannelStyle, "signalGeneratorChannelImages/toolIcon.png"},
    {"signalGeneratorChannelTriangle", "Signal Generator Channel: Triangle", "Generate a triangle wave\r\n",
     standardPage, generatorChannelStyle, "signalGeneratorChannelImages/toolIcon.png"},
    {"signalGeneratorChannelRadarMap", "Signal Generator Channel: Radar Map (random)",
     "Random data for radar map graph\r\n", standardPage, generatorChannelStyle,
     "signalGeneratorChannelImages/toolIcon.png"},
    {"slider", "Slider", "Display and modify data using a slider\r\n", standardPage,
     styleSheetDoc("PGuiItem_Slider_Widget", {{"Slider", "QSlider", "__slider"}, titleRow, unitRow,
                                              {"Min label", "QLabel", "__min"}, {"Max label", "QLabel", "__max"}})},
    {"spacer", "Spacer", "Modify the widget layout\r\n", standardPage,
     "Widget class: PGuiItem_Spacer_Widget<br/>See the <a href=':/help/stylesheet.html'>style sheet</a> page for "
     "more information on style sheet."},
    {"tab", "Tab", "Group widgets together on different tabs\r\n", standardPage,
     styleSheetDoc("PGuiItem_Tab_Widget", {{"Tab", "QTabWidget", "__tab"}}), "tabImages/toolIcon.png", true},
    {"tabPage", "Tab Page", "Group widgets together on different tabs\r\n", standardPage,
     "Widget class: PGuiItem_TabPage_Widget<br/>See the <a href=':/help/stylesheet.html'>style sheet</a> page for "
     "more information on style sheet.",
     "tabPageImages/toolIcon.png", true},
    // Its own page: the link forms of files, web pages, projects and style
    // sheets, and the note on styling closing it.
    {"textBrowser", "Text Browser", "Display HTML\r\n\r\n",
     QByteArray(
         "<H1>${name}</H1>\r\n"
         "<br/>${icon}<br/>\r\n"
         "\r\n"
         "${brief}\r\n"
         "\r\n"
         "<p>The ${name} enables to display HTML. A subset of the css language can be used to format the "
         "text.</p>\r\n"
         "<h2>Opening external document</h2>\r\n"
         "<p>&lt;a href=\"kavrio-open:{filename}\"&gt;{Link Text}&lt;/a&gt;</p>\r\n"
         "<p>{filename} is an absolute or relative path or a URL; a relative path is relative to the HTML file "
         "displayed. The windows default program is used to open the document.</p>\r\n"
         "<p>Examples:</p>\r\n"
         "<ul>\r\n"
         "<li>&lt;a href=\"kavrio-open:https://www.example.com\"&gt;Web page&lt;/a&gt;</li>\r\n"
         "<li>&lt;a href=\"kavrio-open:../doc/MyFile.pdf\"&gt;PDF document&lt;/a&gt;</li>\r\n"
         "<li>&lt;a href=\"kavrio-open:../doc/html/index.html\"&gt;HTML documentation&lt;/a&gt;</li>\r\n"
         "</ul>\r\n"
         "<h2>Opening Kavrio project</h2>\r\n"
         "<p>&lt;a href=\"kavrio-open:{filename}\"&gt;{Link Text}&lt;/a&gt;</p>\r\n"
         "<p>{filename} is the absolute or relative path of a project file ending in .Kavrio; a relative path is "
         "relative to the HTML file displayed.</p>\r\n"
         "<p>Example: &lt;a href=\"kavrio-open:ProjectHome.Kavrio\"&gt;Home&lt;/a&gt;</p>\r\n"
         "<h2>Including stylesheet</h2>\r\n"
         "<p>&lt;link rel=\"stylesheet\" type=\"text/css\" href=\"{filename}\"&gt;</p>\r\n"
         "<p>{filename} is relative to the HTML file displayed.</p>\r\n"
         "<p>Example: &lt;link rel=\"stylesheet\" type=\"text/css\" href=\"css/styles.css\"&gt;</p>\r\n"
         "\r\n"
         "<h2>Properties</h2>\r\n"
         "${properties}\r\n"
         "<p>Note that the style-sheet property will only format the TextBrowser widget farme but not the "
         "displayed HTML content, use css in the HTML instead.</p>"),
     styleSheetDoc("PGuiItem_TextBrowser_Widget", {{"Text area", "QTextBrowser", "__textBrowser"}})},
    {"textEdit", "Text Edit", "Display data as multiline text\r\n", standardPage,
     styleSheetDoc("PGuiItem_TextEdit_Widget", {{"Edit area", "QTextEdit", "__textEdit"}, titleRow, unitRow})},
    {"tree", "Tree View", "Displays and edits data in a tree view\r\n", QByteArray(),
     styleSheetDoc("PGuiItem_Tree_Widget", {{"Tree view", "QTreeView", "__tree"}, titleRow})},
};

// Adds nothing to ControlsFixture. It exists because TEST_F takes the name of the suite from the
// fixture class, so these tests are reported and filtered as PluginBasic.
class PluginBasic : public ControlsFixture
{
};

} // namespace

// Follows the way the program takes: load the plug-in by name, let GuiItemTemplates collect the
// prototypes, then compare them one by one with the kinds list. Order is part of the check, since
// entry i is matched by position and not looked up by type.
TEST_F(PluginBasic, CollectorLoadsTheBuiltPluginWithItsKindsInOrder)
{
    // The program's plug-in folder is the one the build fills.
    ASSERT_EQ(Platform::pluginFolder(), QDir(QStringLiteral(KAVRIO_PLUGIN_DIR)).absolutePath());
    // Asserted before loading, so that a plug-in that was not built is reported with its path and
    // not just as a null root object.
    ASSERT_TRUE(QFileInfo(pluginPath()).isFile()) << pluginPath().toStdString();

    // The manager hands out a plain QObject. The interface is reached through qobject_cast, which
    // depends on the interface being declared to Qt's meta-object system, and yields null when the
    // object does not offer it.
    QObject* root = PluginManager::load(pluginName);
    ASSERT_NE(root, nullptr);
    auto* plugin = qobject_cast<PluginInterface_GuiItem*>(root);
    ASSERT_NE(plugin, nullptr);

    // The list starts with a null entry to show that collecting appends: what the caller had in
    // the list must stay in front and untouched. The prototypes therefore begin at index 1, and
    // with 35 kinds the list must end with 36 entries.
    QList<AbstractTreeItem*> collected{nullptr};
    GuiItemTemplates::getGuiItemTemplates(collected);
    // An ASSERT and not an EXPECT, because the loop below reads collected[i + 1] for each kind and
    // would run past the end of a shorter list.
    ASSERT_EQ(collected.size(), kinds.size() + 1);
    EXPECT_EQ(collected[0], nullptr);
    // The expected messages are gathered during the loop and looked up after it, when the items
    // themselves are already gone.
    QStringList loadedLines;
    for (int i = 0; i < kinds.size(); ++i) {
        // The collector works with tree items in general, so the cast also proves that the entry
        // is a widget item. Index i + 1 steps over the null seed.
        auto* item = dynamic_cast<Plugin_GuiItem_Widget*>(collected[i + 1]);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getObjectType(), kinds[i].kind);
        EXPECT_EQ(item->getDisplayName(), kinds[i].displayName);
        // The item must name the plug-in object that was loaded above. The deletion further down
        // relies on the same link, as it hands the item back to that object.
        EXPECT_EQ(item->getPlugin(), plugin);
        EXPECT_EQ(item->acceptsTreeItemChilds(), kinds[i].holdsChildren);
        // For the first kind this gives "[1]Gui item 'barGauge' loaded". The prefix is part of the
        // message text and has to match too.
        loadedLines << QStringLiteral("[1]Gui item '%1' loaded").arg(kinds[i].kind);
        // Items are given back to the plug-in and not deleted directly. From here on collected[i +
        // 1] is a dangling pointer, so the list must not be read again for kinds already handled.
        plugin->deleteWidget(item);
    }
    // EXPECT lets the loop go on, so one run names all the missing lines instead of stopping at
    // the first.
    for (const QString& line : loadedLines)
        EXPECT_TRUE(messages.contains(QtInfoMsg, line)) << line.toStdString();
    // Checked last, so that it covers loading, collecting and deleting: a critical message
    // recorded in any of these steps fails the test.
    EXPECT_TRUE(messages.texts(QtCriticalMsg).isEmpty());
}

// Checks the plug-in's identity twice: through the metadata stored in the file, and through the
// casts of the live root object.
TEST_F(PluginBasic, MetadataAndCasts)
{
    // metaData() can be read without loading the library, so this part does not depend on the
    // plug-in manager.
    QPluginLoader loader(pluginPath());
    const QJsonObject metaData = loader.metaData();
    // The identifier in the metadata ends in ".Core", while the one the root object answers to in
    // qt_metacast() ends in ".Interface". They are separate strings, and changing one does not
    // change the other.
    EXPECT_EQ(metaData.value("IID").toString(), "org.kavrio.PluginInterface_GuiItem.Core");
    EXPECT_EQ(metaData.value("className").toString(), "PGuiItem_Basic");

    QObject* root = PluginManager::load(pluginName);
    ASSERT_NE(root, nullptr);
    // The library keeps one root object.
    EXPECT_EQ(PluginManager::load(pluginName), root);
    // The addresses are compared as void* on purpose. Between typed pointers the compiler would
    // convert to a common base, which could hide a shift between the object and its interface
    // part.
    void* interfacePart = static_cast<void*>(qobject_cast<PluginInterface_GuiItem*>(root));
    ASSERT_NE(interfacePart, nullptr);
    // The root object derives from both QObject and the interface, so the interface part lies at
    // another address than the object. This makes the checks below meaningful: a cast by name that
    // returned the plain object address for the interface would be caught.
    EXPECT_NE(interfacePart, static_cast<void*>(root));
    // The class's own name and "QObject" must lead to the start of the object, while the
    // interface's name and its identifier must both lead to the shifted interface part.
    // qobject_cast for interfaces uses the identifier.
    EXPECT_EQ(root->qt_metacast("PGuiItem_Basic"), static_cast<void*>(root));
    EXPECT_EQ(root->qt_metacast("PluginInterface_GuiItem"), interfacePart);
    EXPECT_EQ(root->qt_metacast("org.kavrio.PluginInterface_GuiItem.Interface"), interfacePart);
    EXPECT_EQ(root->qt_metacast("QObject"), static_cast<void*>(root));
    // A name the object does not implement must give null; otherwise a caller probing for another
    // kind of plug-in would receive a pointer of the wrong type.
    EXPECT_EQ(root->qt_metacast("PluginInterface_Com"), nullptr);
    // A null name is answered with null and not dereferenced, as in the code Qt's moc generates.
    EXPECT_EQ(root->qt_metacast(nullptr), nullptr);
    // The plug-in manager reaches it under the common identifier.
    EXPECT_NE(root->qt_metacast("org.kavrio.Plugin.Interface"), nullptr);
}

// Calls createWidgets() twice on one list and shows that the second call neither reuses nor
// disturbs the items of the first.
TEST_F(PluginBasic, EveryCallMakesAFreshSetAndNullIsNotDeleted)
{
    auto* plugin = qobject_cast<PluginInterface_GuiItem*>(PluginManager::load(pluginName));
    ASSERT_NE(plugin, nullptr);
    // The null seed again stands for entries the caller already had, and shifts the first created
    // item to index 1.
    QList<Plugin_GuiItem_Widget*> widgets{nullptr};
    plugin->createWidgets(widgets);
    plugin->createWidgets(widgets);
    // With 35 kinds this is 2 * 35 + 1 = 71: the seed at 0, the first set at 1 to 35 and the
    // second at 36 to 70. The index arithmetic below relies on it, hence the ASSERT.
    ASSERT_EQ(widgets.size(), 2 * kinds.size() + 1);
    EXPECT_EQ(widgets[0], nullptr);
    // A set drops duplicates, so it keeps the full 70 entries only if no pointer occurs twice. The
    // range starts after the seed, which would otherwise be counted as one more entry.
    std::set<Plugin_GuiItem_Widget*> distinct(widgets.begin() + 1, widgets.end());
    EXPECT_EQ(distinct.size(), size_t(2 * kinds.size()));
    // Looks at the second set, which starts at 1 + kinds.size(), and so confirms that the order is
    // the same on a repeated call.
    for (int i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(widgets[1 + kinds.size() + i]->getObjectType(), kinds[i].kind);

    // The sets are independent: changing one item leaves its twin alone.
    widgets[1]->setKavrioProperty("title", "first");
    EXPECT_EQ(widgets[1 + kinds.size()]->getKavrioProperty("title"), QString());

    // Deleting null must simply do nothing. There is no value to compare; the test passes by
    // getting past this call.
    plugin->deleteWidget(nullptr);
    // Starts behind the seed and gives back both sets. The check for distinct pointers above also
    // means that no item is deleted twice here.
    for (int i = 1; i < widgets.size(); ++i)
        plugin->deleteWidget(widgets[i]);
}

// Compares the files built into the plug-in with the kinds list, and what the items report about
// themselves with the folder layout. It looks at the prototype first and then at an item created
// from the same kind.
TEST_F(PluginBasic, ResourcesAndHelpOfEveryKind)
{
    for (const KindCase& c : kinds) {
        // Adds the kind to any failure message in this round of the loop; without it a mismatch in
        // a shared text such as the standard page would not tell which kind it belongs to.
        SCOPED_TRACE(c.kind);
        Plugin_GuiItem_Widget* prototype = templateOf(QString::fromLatin1(c.kind));
        ASSERT_NE(prototype, nullptr);
        // Resource paths are derived from the kind's name: for tab the folder is
        // ":/PGuiItem_Basic/tab" and the icon is expected at
        // ":/PGuiItem_Basic/tab/tabImages/toolIcon.png".
        const QString folder = QStringLiteral(":/PGuiItem_Basic/") + c.kind;
        EXPECT_EQ(prototype->getDocPath(), folder);
        EXPECT_EQ(prototype->getDocBriefPath(), folder + "/help/brief.html");
        EXPECT_EQ(prototype->getDocMainPath(), folder + "/help/main.html");
        EXPECT_EQ(prototype->getIconPath(), folder + "/" + c.iconPath);
        EXPECT_EQ(readResource(prototype->getDocBriefPath()), c.brief);
        const QByteArray page = readResource(prototype->getDocMainPath());
        // Kinds without an expected page, such as oscilloscope and tree, are checked only at both
        // ends. The opening is cut from the standard page before "<h2>"; the search is
        // case-sensitive, so the "<H1>" at its start does not end the cut early.
        if (c.page.isEmpty()) {
            // A page of its own, whose sections are tested with the kind: it
            // opens and ends as the standard one.
            EXPECT_TRUE(page.startsWith(standardPage.left(standardPage.indexOf("<h2>")))) << page.toStdString();
            // The leading "\r\n" requires the heading to start on a line of its own, and the match
            // at the end means that nothing may follow ${properties}, not even a line end.
            EXPECT_TRUE(page.endsWith("\r\n<h2>Properties</h2>\r\n${properties}")) << page.toStdString();
        } else {
            EXPECT_EQ(page, c.page);
        }

        // Reads the icon from its path independently of the item, so a broken image file can be
        // told apart from an item that fails to load a good one. The format is asked for before
        // read() moves through the file.
        QImageReader icon(prototype->getIconPath());
        EXPECT_EQ(icon.format(), "png");
        const QImage image = icon.read();
        EXPECT_FALSE(image.isNull());
        // Only a lower limit is set for the width, so icons may differ in size. A null image has
        // width 0 and fails here as well.
        EXPECT_GE(image.width(), 16);
        EXPECT_FALSE(prototype->getIcon().isNull());

        // The whole help text is compared, including row colours and blanks, so a change in the
        // plug-in's wording needs the same change in the kinds list or in styleSheetDoc().
        EXPECT_EQ(prototype->kavrioProperty("style-sheet")->getDocText(), c.styleSheet);

        // A created item must lead to the same help folder, type and plug-in as its prototype,
        // since those are what tie it to its resources and its owner.
        Plugin_GuiItem_Widget* copy = create(QString::fromLatin1(c.kind));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getDocPath(), folder);
        EXPECT_EQ(copy->getObjectType(), c.kind);
        EXPECT_EQ(copy->getPlugin(), prototype->getPlugin());
    }
}

// Which signal types each kind binds; the others are refused with the base's
// message and leave the port unbound.
TEST_F(PluginBasic, SignalTypesEachKindAccepts)
{
    // The order of these paths gives the columns of the table below. Adding or moving a path means
    // changing the flags of each row at the same position, as nothing but the index connects them.
    const QStringList paths{"flag", "grp.dev.reg.field", "text",  "grp.dev", "f",   "grp", "grp.dev.reg",
                            "s16",  "s32",               "s64",   "s8",      "u16", "u32", "u64",
                            "u8"};
    // Each row holds 15 flags, one per path, where 1 means that the signal is accepted. For
    // comboBox the ones stand at 0, 1 and 11 to 14: flag, grp.dev.reg.field, u16, u32, u64 and u8,
    // while the signed types and f are refused. The order of the rows does not matter, and kinds
    // without a row, such as clockGauge and graph, are not exercised here.
    const QList<QPair<const char*, QList<bool>>> accepted{
        {"barGauge", {1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"label", {1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"lineEdit", {1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"logger", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"loggerChannel", {0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"checkBox", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"comboBox", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"namedPipeClient", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"namedPipeServer", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"oscilloscope", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"oscilloscopeChannel", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"group", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"image", {1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"imageBuffer", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"plainTextEdit", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"pushButton", {1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"radarMap", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"script", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"signalGenerator", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"signalGeneratorChannelSine", {0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"signalGeneratorChannelSquare", {0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"signalGeneratorChannelTriangle", {0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        // The byte-buffer channels drive char signals only.
        {"signalGeneratorChannelImageBuffer", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"signalGeneratorChannelRadarMap", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"slider", {1, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"spacer", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"tab", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"tabPage", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"textBrowser", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"textEdit", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"tree", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Tries each kind in the table with each path, which makes 31 * 15 = 465 pairs.
    for (const auto& row : accepted) {
        for (int i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(std::string(row.first) + " " + paths[i].toStdString());
            DataItem* target = signal(paths[i]);
            ASSERT_NE(target, nullptr);
            // A new item for each pair, so a signal bound in an earlier round cannot make a
            // refused one look connected.
            Plugin_GuiItem_Widget* item = create(QString::fromLatin1(row.first));
            // Cleared after the item is created and right before connecting, so that the messages
            // examined below come from the two connect calls.
            messages.clear();
            // Input and output are expected to follow the same rule, so one flag serves both
            // directions.
            EXPECT_EQ(item->connectInput(target), row.second[i]);
            EXPECT_EQ(item->connectOutput(target), row.second[i]);
            // The return value alone is not enough: the port must really hold the signal after a
            // success and must not hold it after a refusal. Comparing the two booleans covers both
            // cases in one line.
            EXPECT_EQ(item->inPort()->getSignal() == target, row.second[i]);
            EXPECT_EQ(item->outPort()->getSignal() == target, row.second[i]);
            // The message names the item and the type of the signal, not its path, so it is put
            // together from the live objects.
            const QString refusal =
                QStringLiteral("'%1' data not support the signal with type '%2'").arg(item->name()).arg(target->typeId);
            // Must be present for a refused pair and absent for an accepted one. It is looked up
            // once after both calls, so it does not tell which of the two directions reported it.
            EXPECT_EQ(messages.contains(QtCriticalMsg, refusal), !row.second[i]);
        }
    }
}

// The four items on one panel, bound and showing values. The picture is
// written to the file that KAVRIO_PANEL_GRAB names, for the documentation.
TEST_F(PluginBasic, PanelOfTheFirstItemsRenders)
{
    // The items are created, given their properties and bound before they are shown, and the
    // values are written only afterwards, so what appears has arrived through the bindings.
    Plugin_GuiItem_Widget* label = create("label");
    // A label that only shows a signal would be greyed out.
    label->setKavrioProperty("enabled", "enabled");
    bind(label, "u16", QString());
    Plugin_GuiItem_Widget* lineEdit = create("lineEdit");
    lineEdit->setKavrioProperty("title", "Setpoint");
    // The same path is given twice, so the control both shows the signal and writes to it. The
    // label above is bound with one path only.
    bind(lineEdit, "s16", "s16");
    Plugin_GuiItem_Widget* checkBox = create("checkBox");
    checkBox->setKavrioProperty("title", "Pump on");
    bind(checkBox, "flag", "flag");
    Plugin_GuiItem_Widget* comboBox = create("comboBox");
    bind(comboBox, "mode", "mode");
    // Puts the four items into one window; the returned panel is the widget that is resized and
    // grabbed below.
    QWidget* panel = showInWindow({label, lineEdit, checkBox, comboBox});
    panel->resize(260, 150);
    write("u16", "23");
    write("s16", "-40");
    write("flag", "1");
    write("mode", "1");
    // The value may reach the label with a delay, so the test waits for it instead of reading at
    // once. Reaching "23" shows that the path from signal to item works; the other three items are
    // not waited for.
    ASSERT_TRUE(waitFor([&] { return label->getValue() == "23"; }));
    // Lets events that are still queued run, such as layout and repaint requests, before the
    // picture is taken.
    QApplication::processEvents();

    // grab() renders the panel together with its child widgets into a pixmap, so the picture does
    // not depend on other windows covering it on the screen.
    const QPixmap picture = panel->grab();
    EXPECT_FALSE(picture.isNull());
    // The items are handled as plain widgets here. isVisible() is true only if the parents are
    // shown as well, and the height check catches an item that the layout has squeezed to nothing
    // within the 150 pixels.
    for (QWidget* item : {static_cast<QWidget*>(label), static_cast<QWidget*>(lineEdit),
                          static_cast<QWidget*>(checkBox), static_cast<QWidget*>(comboBox)}) {
        EXPECT_TRUE(item->isVisible());
        EXPECT_GT(item->height(), 0);
    }
    // An unset variable gives an empty string, and then no file is written. When a name is given,
    // a failed save fails the test, so a wrong path does not go unnoticed.
    const QString target = qEnvironmentVariable("KAVRIO_PANEL_GRAB");
    if (!target.isEmpty()) {
        EXPECT_TRUE(picture.save(target, "PNG")) << target.toStdString();
    }
}
