// The property box: the editor of the item set, the slots that follow the
// project's requests, the "+" of signal-selection rows, and the shown item
// going by every route, on items of its own and in the workbench over
// whole projects.
#include "AbstractTreeItem_PropertyEditor.h"
#include "ComInterface.h"
#include "DataMessageHandler.h"
#include "GuiItemTemplates.h"
#include "KavrioProperty_IntegerValidator.h"
#include "PluginInterface_GuiItem.h"
#include "PropertyBox.h"
#include "PropertyTestItem.h"
#include "RunningProject.h"
#include "SignalFixtures.h"
#include "TreeItemWidgetItem.h"

#include <QFile>
#include <QMap>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

namespace {

void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The widget the box shows, null when it shows none.
QWidget* shownWidget(const PropertyBox& box)
{
    return box.getScrollArea()->widget();
}

bool showsEditorOf(const PropertyBox& box, AbstractTreeItem& item)
{
    AbstractTreeItem_PropertyEditor* editor = item.getPropertyEditor();
    return box.currentItem() == &item && editor->isOpen() && shownWidget(box) == editor->getWidget();
}

TEST(PropertyBox, FollowsSetUnsetDisableAndEnable)
{
    PropertyBox box(QStringLiteral("Property box"), nullptr);
    EXPECT_EQ(box.objectName(), "__propertyBox");
    EXPECT_EQ(box.windowTitle(), "Property box");
    EXPECT_TRUE(box.getScrollArea()->widgetResizable());
    EXPECT_EQ(box.currentItem(), nullptr);
    EXPECT_EQ(shownWidget(box), nullptr);

    PropertyTestItem first(QStringLiteral("first"));
    PropertyTestItem second(QStringLiteral("second"));
    box.onSetItem(&first);
    ASSERT_TRUE(showsEditorOf(box, first));

    // Unsetting another item changes nothing.
    QWidget* firstWidget = shownWidget(box);
    box.onUnsetItem(&second);
    EXPECT_TRUE(showsEditorOf(box, first));
    EXPECT_EQ(shownWidget(box), firstWidget);

    // The shown item unset: the dock is empty and the editor closed.
    box.onUnsetItem(&first);
    EXPECT_EQ(box.currentItem(), nullptr);
    EXPECT_EQ(shownWidget(box), nullptr);
    EXPECT_FALSE(first.getPropertyEditor()->isOpen());

    // Disabled, the box empties and ignores items; enabled again, it stays
    // empty until the next item is set.
    box.onSetItem(&first);
    box.onDisable();
    EXPECT_FALSE(box.isEnabledForEditing());
    EXPECT_EQ(box.currentItem(), nullptr);
    EXPECT_EQ(shownWidget(box), nullptr);
    EXPECT_FALSE(first.getPropertyEditor()->isOpen());
    box.onSetItem(&second);
    EXPECT_EQ(box.currentItem(), nullptr);
    EXPECT_FALSE(second.getPropertyEditor()->isOpen());
    box.onEnable();
    EXPECT_EQ(box.currentItem(), nullptr);
    EXPECT_EQ(shownWidget(box), nullptr);
    box.onSetItem(&second);
    EXPECT_TRUE(showsEditorOf(box, second));

    // Another item replaces the shown one, whose editor closes.
    box.onSetItem(&first);
    EXPECT_TRUE(showsEditorOf(box, first));
    EXPECT_FALSE(second.getPropertyEditor()->isOpen());
    EXPECT_TRUE(first.writes.isEmpty());
    EXPECT_TRUE(second.writes.isEmpty());
    flushDeferredDeletes();
}

TEST(PropertyBox, PlusAsksForASignalOnceEvenAfterTheItemWasSetTwice)
{
    PropertyBox box(QStringLiteral("Property box"), nullptr);
    box.show();
    PropertyTestItem item;
    box.onSetItem(&item);
    box.onSetItem(&item);
    ASSERT_TRUE(showsEditorOf(box, item));

    QList<QPair<AbstractTreeItem*, KavrioProperty*>> requests;
    QObject::connect(&box, &PropertyBox::sigSelectSignal, [&](AbstractTreeItem* owner, KavrioProperty* property) {
        requests.append(qMakePair(owner, property));
    });
    TreeItemWidgetItem* selection = nullptr;
    for (TreeItemWidgetItem* row : item.getPropertyEditor()->getRows()) {
        if (row->getProperty()->getName() == QLatin1String("data-in"))
            selection = row;
    }
    ASSERT_NE(selection, nullptr);
    QPushButton* plus = selection->getEditor()->findChildren<QPushButton*>().value(0);
    ASSERT_NE(plus, nullptr);
    ASSERT_EQ(plus->text(), "+");
    QTest::mouseClick(plus, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).first, &item);
    EXPECT_EQ(requests.at(0).second, item.kavrioProperty(QStringLiteral("data-in")));
    EXPECT_TRUE(item.writes.isEmpty());
    box.onUnsetItem(&item);
    flushDeferredDeletes();
}

// A receiver of "+" may run a chooser whose loop deletes the item: the row
// that asked, the box and the editor touch nothing of it afterwards.
TEST(PropertyBox, ItemDeletedByAReceiverOfPlus)
{
    PropertyBox box(QStringLiteral("Property box"), nullptr);
    box.show();
    auto item = std::make_unique<PropertyTestItem>();
    box.onSetItem(item.get());
    QObject::connect(&box, &PropertyBox::sigSelectSignal, [&item] { item.reset(); });
    QPushButton* plus = nullptr;
    for (TreeItemWidgetItem* row : item->getPropertyEditor()->getRows()) {
        if (row->getProperty()->getInputType() == KavrioProperty::InputType_signalSelection)
            plus = row->getEditor()->findChildren<QPushButton*>().value(0);
    }
    ASSERT_NE(plus, nullptr);
    QTest::mouseClick(plus, Qt::LeftButton);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(box.currentItem(), nullptr);
    flushDeferredDeletes();
    EXPECT_EQ(shownWidget(box), nullptr);
}

// An item that goes without telling anybody, and an editor that another
// host opens: the box lets go of the item and never touches it again.
TEST(PropertyBox, LetsGoOfAnEditorThatClosedElsewhere)
{
    PropertyBox box(QStringLiteral("Property box"), nullptr);
    auto gone = std::make_unique<PropertyTestItem>();
    box.onSetItem(gone.get());
    gone.reset();
    EXPECT_EQ(box.currentItem(), nullptr);
    flushDeferredDeletes();
    EXPECT_EQ(shownWidget(box), nullptr);

    PropertyTestItem shared;
    box.onSetItem(&shared);
    ASSERT_TRUE(showsEditorOf(box, shared));
    // A set-up dialog opens the same item's editor for itself.
    QWidget* dialogWidget = shared.getPropertyEditor()->createWidget();
    EXPECT_EQ(box.currentItem(), nullptr);
    PropertyTestItem next;
    box.onSetItem(&next);
    EXPECT_TRUE(showsEditorOf(box, next));
    // The dialog's editor stays open.
    EXPECT_TRUE(shared.getPropertyEditor()->isOpen());
    EXPECT_EQ(shared.getPropertyEditor()->getWidget(), dialogWidget);
    shared.getPropertyEditor()->close();
    box.onUnsetItem(&next);
    flushDeferredDeletes();
}

// --- In the workbench -------------------------------------------------------------------

const QByteArray project = R"(
  <signals><var name="x" type="uint16"/><var name="y" type="uint8"/></signals>
  <interface><messages/></interface>
  <layout><testContainer><label id="lab" data-in="x"/><lineEdit id="typed" data-out="y"/></testContainer></layout>
  <config/>)";

class PropertyBoxInWorkbench : public ScriptProject
{
public:
    void SetUp() override
    {
        ScriptProject::SetUp();
        window.show();
        ASSERT_TRUE(open(project)) << messages.texts().join('\n').toStdString();
        map->setEditMode(true);
        ASSERT_NE(box(), nullptr);
    }

    PropertyBox* box() const { return window.findChild<PropertyBox*>(QStringLiteral("__propertyBox")); }

    DataMessageHandler* handler() const
    {
        ComInterface* interface = root()->comInterface;
        for (int i = 0; interface && i < interface->getTreeItemChildCount(); ++i) {
            if (auto* found = dynamic_cast<DataMessageHandler*>(interface->getTreeItemChildAt(i)))
                return found;
        }
        return nullptr;
    }
};

struct RouteCase
{
    const char* name;
    // Selects an item of the project as the user does.
    std::function<AbstractTreeItem*(PropertyBoxInWorkbench&)> select;
    // Deletes it.
    std::function<void(PropertyBoxInWorkbench&, AbstractTreeItem*)> remove;
};

void PrintTo(const RouteCase& route, std::ostream* out)
{
    *out << route.name;
}

const RouteCase routeCases[] = {
    {"PanelItemThroughTheProjectRoot",
     [](PropertyBoxInWorkbench& bench) -> AbstractTreeItem* {
         Plugin_GuiItem_Widget* label = bench.item("lab");
         if (label)
             label->notifyStartEditProperty();
         return label;
     },
     [](PropertyBoxInWorkbench& bench, AbstractTreeItem* item) {
         bench.root()->onRemoveMe(dynamic_cast<Plugin_GuiItem_Widget*>(item));
         EXPECT_EQ(bench.item("lab"), nullptr);
     }},
    // The generic container sends no stop-edit notice as it goes.
    {"GenericContainer",
     [](PropertyBoxInWorkbench& bench) -> AbstractTreeItem* {
         DataMessageHandler* handler = bench.handler();
         if (handler)
             handler->notifyStartEditProperty();
         return handler;
     },
     [](PropertyBoxInWorkbench& bench, AbstractTreeItem* item) {
         bench.root()->comInterface->deleteTreeItemChild(item);
         EXPECT_EQ(bench.handler(), nullptr);
     }},
    {"ProjectClose",
     [](PropertyBoxInWorkbench& bench) -> AbstractTreeItem* {
         DataItem* signal = bench.signal("x");
         if (signal)
             signal->notifyStartEditProperty();
         return signal;
     },
     [](PropertyBoxInWorkbench& bench, AbstractTreeItem*) {
         bench.map->close();
         EXPECT_FALSE(bench.map->isFileLoaded());
     }},
};

class ShownItemDeleted : public PropertyBoxInWorkbench, public ::testing::WithParamInterface<RouteCase>
{
};

TEST_P(ShownItemDeleted, LeavesTheDockEmptyAndTheNextSelectionWorks)
{
    const RouteCase& route = GetParam();
    AbstractTreeItem* shown = route.select(*this);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(showsEditorOf(*box(), *shown));

    route.remove(*this, shown);
    EXPECT_EQ(box()->currentItem(), nullptr);
    flushDeferredDeletes();
    EXPECT_EQ(shownWidget(*box()), nullptr);

    // The project root is there in every case.
    root()->notifyStartEditProperty();
    ASSERT_TRUE(showsEditorOf(*box(), *root()));
    auto* form = shownWidget(*box())->findChild<QFormLayout*>();
    ASSERT_NE(form, nullptr);
    auto* group = qobject_cast<QLabel*>(form->itemAt(0, QFormLayout::LabelRole)->widget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(), root()->getObjectGroup() + ":");
}

INSTANTIATE_TEST_SUITE_P(Routes, ShownItemDeleted, ::testing::ValuesIn(routeCases),
                         [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// A signal typed into the "data-in" row of an item that only shows its
// signal is shown at once, and nothing is written to it.
TEST_F(PropertyBoxInWorkbench, SignalTypedIntoTheDataInRowIsShownAtOnce)
{
    // It hears what others write, not its own writes.
    RecordingOwner writer;
    ASSERT_TRUE(writer.attach(signal("y")));
    writer.write(200);
    Plugin_GuiItem_Widget* label = item("lab");
    ASSERT_NE(label, nullptr);
    label->notifyStartEditProperty();
    ASSERT_TRUE(showsEditorOf(*box(), *label));
    QLineEdit* typed = nullptr;
    for (TreeItemWidgetItem* row : label->getPropertyEditor()->getRows()) {
        if (row->getProperty()->getName() == QLatin1String("data-in"))
            typed = row->getEditor()->findChild<QLineEdit*>();
    }
    ASSERT_NE(typed, nullptr);
    typed->setFocus();
    typed->selectAll();
    QTest::keyClicks(typed, QStringLiteral("y"));
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(label->getKavrioProperty(QStringLiteral("data-in")).toString(), "y");
    EXPECT_EQ(label->getValue(), "200");
    EXPECT_TRUE(writer.values.isEmpty());
    EXPECT_EQ(signal("y")->getValue().toString(), "200");
}

// --- Float values ----------------------------------------------------------------------

const QByteArray floatProject = R"(
  <signals><var name="wave" type="float"/></signals>
  <layout>
    <signalGenerator id="gen"><signalGeneratorChannelSine id="sine" data-out="wave"/></signalGenerator>
    <barGauge id="gauge"/>
    <graph id="plot"/>
  </layout>
  <config/>)";

// The line edit of the item's row for that property in the shown editor.
QLineEdit* lineEditOf(AbstractTreeItem& item, const QString& name)
{
    for (TreeItemWidgetItem* row : item.getPropertyEditor()->getRows()) {
        if (row->getProperty()->getName() == name)
            return qobject_cast<QLineEdit*>(row->getEditor());
    }
    return nullptr;
}

// The value of the first attribute of that name in the text.
QString attributeIn(const QString& text, const QString& name)
{
    const QRegularExpression pattern(QStringLiteral("\\s%1=\"([^\"]*)\"").arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<none>");
}

class FloatProject : public RunningProject
{
public:
    void SetUp() override
    {
        RunningProject::SetUp();
        window.show();
        ASSERT_TRUE(open(floatProject)) << messages.texts().join('\n').toStdString();
        map->setEditMode(true);
        ASSERT_NE(box(), nullptr);
    }

    PropertyBox* box() const { return window.findChild<PropertyBox*>(QStringLiteral("__propertyBox")); }

    // The text of the saved project file.
    QString savedText() const
    {
        QFile file(path(QStringLiteral("project.Kavrio")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

struct FloatEditCase
{
    const char* name;
    const char* id;
    const char* property;
    // Typed into the property box, then what it shows and the file holds.
    const char* typed;
    const char* shown;
};

void PrintTo(const FloatEditCase& c, std::ostream* out)
{
    *out << c.name;
}

const FloatEditCase floatEditCases[] = {
    {"Tenth", "sine", "frequency", "0.1", "0.1"},
    {"TenThousandth", "sine", "frequency", "0.0001", "0.0001"},
    {"SmallestDenormal", "sine", "frequency", "1e-45", "1e-45"},
    {"Largest", "sine", "frequency", "3.4028234663852886e+38", "3.402823466e+38"},
    {"NegativeZero", "sine", "frequency", "-0", "-0"},
    {"Third", "sine", "frequency", "0.333333333333", "0.33333334"},
    {"Integer", "sine", "frequency", "1500", "1500"},
    {"GaugeTenThousandth", "gauge", "tick-inc-minor", "0.0001", "0.0001"},
    {"GaugeTenth", "gauge", "min", "0.1", "0.1"},
    {"GaugeDenormal", "gauge", "max", "1e-45", "1e-45"},
    {"GaugeLargest", "gauge", "max", "3.4028234663852886e+38", "3.402823466e+38"},
    {"GaugeThird", "gauge", "tick-inc-label", "0.333333333333", "0.33333334"},
    {"GaugeInteger", "gauge", "max", "3000", "3000"},
};

class FloatTyped : public FloatProject, public ::testing::WithParamInterface<FloatEditCase>
{
};

// A float typed into the property box shows, saves and comes back from the
// file as the shortest text of the float it became, and the value read back
// is that very float.
TEST_P(FloatTyped, IsShownAndSavedAsTheShortestTextAndReadsBackExactly)
{
    const FloatEditCase& c = GetParam();
    const QString name = QString::fromLatin1(c.property);
    Plugin_GuiItem_Widget* edited = item(c.id);
    ASSERT_NE(edited, nullptr);
    edited->notifyStartEditProperty();
    ASSERT_EQ(box()->currentItem(), edited);
    QLineEdit* edit = lineEditOf(*edited, name);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    QTest::keyClick(edit, Qt::Key_Return);

    const float typed = QString::fromLatin1(c.typed).toFloat();
    const float kept = edited->getKavrioProperty(name).toFloat();
    if (std::isnan(typed))
        EXPECT_TRUE(std::isnan(kept));
    else
        EXPECT_EQ(kept, typed);
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));

    ASSERT_TRUE(map->save());
    const QString saved = savedText();
    const QString element = edited->getElementName();
    EXPECT_EQ(attributeIn(saved.mid(saved.indexOf('<' + element)), name), QString::fromLatin1(c.shown));

    ASSERT_TRUE(reopen(path(QStringLiteral("project.Kavrio")))) << errors().toStdString();
    map->setEditMode(true);
    Plugin_GuiItem_Widget* loaded = item(c.id);
    ASSERT_NE(loaded, nullptr);
    const float back = loaded->getKavrioProperty(name).toFloat();
    if (std::isnan(typed)) {
        EXPECT_TRUE(std::isnan(back));
    } else {
        EXPECT_EQ(back, typed);
        EXPECT_EQ(std::signbit(back), std::signbit(typed));
    }
    loaded->notifyStartEditProperty();
    ASSERT_EQ(box()->currentItem(), loaded);
    QLineEdit* shownAgain = lineEditOf(*loaded, name);
    ASSERT_NE(shownAgain, nullptr);
    EXPECT_EQ(shownAgain->text(), QString::fromLatin1(c.shown));
    // Saved again unchanged, the file stays as it was.
    ASSERT_TRUE(map->save());
    EXPECT_EQ(savedText(), saved);
}

INSTANTIATE_TEST_SUITE_P(Values, FloatTyped, ::testing::ValuesIn(floatEditCases),
                         [](const ::testing::TestParamInfo<FloatEditCase>& info) { return std::string(info.param.name); });

struct RefusedFloatCase
{
    const char* name;
    const char* id;
    const char* property;
    const char* typed;
};

void PrintTo(const RefusedFloatCase& c, std::ostream* out)
{
    *out << c.name;
}

const RefusedFloatCase refusedFloatCases[] = {
    {"Letters", "sine", "frequency", "abc"},
    {"LettersAfterDigits", "sine", "amplitude", "12abc"},
    {"BeyondTheFloatRange", "sine", "frequency", "3.5e38"},
    {"BeyondTheFloatRangeBelow", "sine", "offset", "-3.5e38"},
    {"IncompleteExponent", "sine", "phase", "1e"},
    {"GaugeBeyondTheFloatRange", "gauge", "max", "3.5e38"},
    // Numbers the item can not work with: one kept as 0 though it is not 0,
    // no number where the item computes or draws with it, a time per
    // division that gives no picture.
    {"RoundsToZeroInAFloat", "sine", "frequency", "1e-50"},
    {"NegativeRoundsToZeroInAFloat", "gauge", "min", "-1e-46"},
    {"NotANumberWhereItComputes", "sine", "frequency", "nan"},
    {"InfiniteWhereItComputes", "sine", "offset", "-inf"},
    {"InfiniteWhereItDraws", "gauge", "max", "inf"},
    {"ZeroTimePerDivision", "plot", "time-per-division-x", "0"},
    {"NegativeTimePerDivision", "plot", "time-per-division-x", "-2"},
    {"NotANumberTimePerDivision", "plot", "time-per-division-x", "nan"},
};

class FloatRefused : public FloatProject, public ::testing::WithParamInterface<RefusedFloatCase>
{
};

// Text that is no number of the property's type shows red while typed, as
// letters in an integer field do, and is not taken: the value, the text
// shown afterwards and the saved file stay as they were (no 0 for letters,
// no "inf" for a number beyond the float range).
TEST_P(FloatRefused, ShowsRedAndKeepsTheValue)
{
    const RefusedFloatCase& c = GetParam();
    const QString name = QString::fromLatin1(c.property);
    Plugin_GuiItem_Widget* edited = item(c.id);
    ASSERT_NE(edited, nullptr);
    edited->notifyStartEditProperty();
    ASSERT_EQ(box()->currentItem(), edited);
    QLineEdit* edit = lineEditOf(*edited, name);
    ASSERT_NE(edit, nullptr);
    const QVariant before = edited->getKavrioProperty(name);
    ASSERT_EQ(before.userType(), QMetaType::Float);
    const QString shown = edit->text();
    ASSERT_TRUE(map->save());
    const QString saved = savedText();

    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->styleSheet(), QStringLiteral("color:red;"));
    QTest::keyClick(edit, Qt::Key_Return);

    EXPECT_EQ(edited->getKavrioProperty(name), before);
    EXPECT_EQ(edit->text(), shown);
    ASSERT_TRUE(map->save());
    EXPECT_EQ(savedText(), saved);
}

INSTANTIATE_TEST_SUITE_P(Texts, FloatRefused, ::testing::ValuesIn(refusedFloatCases),
                         [](const ::testing::TestParamInfo<RefusedFloatCase>& info) {
                             return std::string(info.param.name);
                         });

// Every number property of every item kind that keeps 0.1 as a float or a
// double writes it and shows it as "0.1": none hands its float on widened
// to a double.
TEST_F(FloatProject, EveryKindWritesAndShowsATenthAsTyped)
{
    QList<AbstractTreeItem*> templates;
    GuiItemTemplates::getGuiItemTemplates(templates);
    ASSERT_FALSE(templates.isEmpty());
    QStringList checked;
    for (AbstractTreeItem* kind : templates) {
        for (const KavrioProperty* property : kind->getKavrioProperties()) {
            const QString name = property->getName();
            const int type = kind->getKavrioProperty(name).userType();
            if (!property->isEnabled() || property->getInputType() != KavrioProperty::InputType_lineEdit
                || (type != QMetaType::Float && type != QMetaType::Double))
                continue;
            kind->setKavrioProperty(name, QStringLiteral("0.1"));
            // Kinds that bound the value (a count, a period) keep another one.
            if (std::fabs(kind->getKavrioProperty(name).toDouble() - 0.1) > 1e-6)
                continue;
            const QString where = kind->getObjectType() + '/' + name;
            checked << where;
            EXPECT_EQ(attributeIn(kind->exportToText(Version::program()), name), QStringLiteral("0.1")) << where.toStdString();
            box()->onSetItem(kind);
            QLineEdit* edit = lineEditOf(*kind, name);
            ASSERT_NE(edit, nullptr) << where.toStdString();
            EXPECT_EQ(edit->text(), QStringLiteral("0.1")) << where.toStdString();
        }
    }
    box()->onSetItem(nullptr);
    for (AbstractTreeItem* kind : templates) {
        auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(kind);
        widget->getPlugin()->deleteWidget(widget);
    }
    EXPECT_TRUE(checked.contains("signalGeneratorChannelSine/frequency")) << checked.join(' ').toStdString();
    EXPECT_TRUE(checked.contains("barGauge/min")) << checked.join(' ').toStdString();
}

// Every float or double property that is typed in a line edit says what its
// item can work with; a new one has to be decided here. Where inf and nan
// mean something (a limit that limits nothing) they stay; where the item
// draws or computes with the value it must be finite; a unit per division,
// which the line divides by, must not be 0 (below 0 it turns the line
// upside down); a graph's time per division must be above 0, or -1, which
// fits the whole buffer into the plot. The oscilloscope takes any finite
// time per division: it picks the nearest entry of its Time/Div box.
TEST_F(FloatProject, EveryFloatPropertyHasTheRuleItsItemCanWorkWith)
{
    QList<AbstractTreeItem*> templates;
    GuiItemTemplates::getGuiItemTemplates(templates);
    ASSERT_FALSE(templates.isEmpty());
    const char* const ruleNames[] = {"any", "finite", "non-zero", "positive-or-minus-one"};
    QStringList found;
    for (AbstractTreeItem* kind : templates) {
        for (const KavrioProperty* property : kind->getKavrioProperties()) {
            const int type = kind->getKavrioProperty(property->getName()).userType();
            if (property->isEnabled() && property->getInputType() == KavrioProperty::InputType_lineEdit
                && (type == QMetaType::Float || type == QMetaType::Double))
                found << kind->getObjectType() + '/' + property->getName() + ' '
                             + ruleNames[property->getNumberRule()];
        }
    }
    for (AbstractTreeItem* kind : templates) {
        auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(kind);
        widget->getPlugin()->deleteWidget(widget);
    }
    found.sort();
    const QStringList expected = {
        "barGauge/max finite", "barGauge/min finite", "barGauge/tick-inc-label finite",
        "barGauge/tick-inc-major finite", "barGauge/tick-inc-minor finite", "channel/offset-x finite",
        "channel/offset-y finite", "channel/unit-per-division-y non-zero", "clockGauge/angle-end finite",
        "clockGauge/angle-start finite", "clockGauge/max finite", "clockGauge/min finite",
        "clockGauge/tick-inc-label finite", "clockGauge/tick-inc-major finite", "clockGauge/tick-inc-minor finite",
        "graph/offset-y finite", "graph/time-per-division-x positive-or-minus-one", "imageBuffer/max-x finite",
        "imageBuffer/max-y finite", "imageBuffer/max-z finite", "imageBuffer/min-x finite",
        "imageBuffer/min-y finite", "imageBuffer/min-z finite", "lineEdit/gain finite", "lineEdit/max any",
        "lineEdit/min any", "lineEdit/offset finite", "oscilloscope/offset-y finite",
        "oscilloscope/time-per-division-x finite", "oscilloscopeChannel/offset-x finite",
        "oscilloscopeChannel/offset-y finite", "oscilloscopeChannel/unit-per-division-y non-zero",
        "radarMap/angle-max finite", "radarMap/angle-min finite", "radarMap/angle-tick-inc-major finite",
        "radarMap/angle-tick-inc-minor finite", "radarMap/frame-angle-end finite",
        "radarMap/frame-angle-start finite", "radarMap/range-max finite", "radarMap/range-min finite",
        "radarMap/range-tick-inc-major finite", "radarMap/range-tick-inc-minor finite",
        "radarMap/target-scale-factor finite", "signalGeneratorChannelImageBuffer/max-value finite",
        "signalGeneratorChannelImageBuffer/min-value finite", "signalGeneratorChannelRadarMap/amplitude finite",
        "signalGeneratorChannelRadarMap/frequency finite", "signalGeneratorChannelRadarMap/offset finite",
        "signalGeneratorChannelRadarMap/phase finite", "signalGeneratorChannelSine/amplitude finite",
        "signalGeneratorChannelSine/frequency finite", "signalGeneratorChannelSine/offset finite",
        "signalGeneratorChannelSine/phase finite", "signalGeneratorChannelSquare/amplitude finite",
        "signalGeneratorChannelSquare/frequency finite", "signalGeneratorChannelSquare/offset finite",
        "signalGeneratorChannelSquare/phase finite", "signalGeneratorChannelTriangle/amplitude finite",
        "signalGeneratorChannelTriangle/frequency finite", "signalGeneratorChannelTriangle/offset finite",
        "signalGeneratorChannelTriangle/phase finite", "slider/max any", "slider/min any",
    };
    EXPECT_EQ(found, expected);
}

struct NumberRuleCase
{
    const char* name;
    // The layout section; "%1" stands where the value's attribute goes.
    const char* layout;
    const char* id;
    const char* property;
    const char* text;
    // What the item then reads and saves; null where its rule refuses the
    // text, and the item keeps the property's default.
    const char* kept;
    // How the line of a refused value names the item.
    const char* itemName;
};

void PrintTo(const NumberRuleCase& c, std::ostream* out)
{
    *out << c.name;
}

const char* const graphLayout = R"(<graph id="g" title="trend"%1/>)";
const char* const channelLayout = R"(<graph id="g" title="trend"><channel id="c" title="level"%1/></graph>)";
const char* const scopeLayout = R"(<oscilloscope id="o" title="scope"%1/>)";
const char* const scopeChannelLayout =
    R"(<oscilloscope id="o" title="scope"><oscilloscopeChannel id="oc"%1/></oscilloscope>)";
const char* const barGaugeLayout = R"(<barGauge id="gauge" title="tank"%1/>)";
const char* const clockGaugeLayout = R"(<clockGauge id="clock" title="speed"%1/>)";
const char* const radarLayout = R"(<radarMap id="radar"%1/>)";
const char* const imageLayout = R"(<imageBuffer id="image" title="heat"%1/>)";
const char* const sineLayout =
    R"(<signalGenerator id="gen"><signalGeneratorChannelSine id="sine" title="wave"%1/></signalGenerator>)";
const char* const rampLayout =
    R"(<signalGenerator id="gen"><signalGeneratorChannelImageBuffer id="ramp" title="ramp"%1/></signalGenerator>)";
const char* const lineEditLayout = R"(<lineEdit id="entry" title="speed"%1/>)";
const char* const sliderLayout = R"(<slider id="knob" title="volume"%1/>)";

const NumberRuleCase numberRuleCases[] = {
    // What the items give a meaning.
    {"GraphFitsTheBuffer", graphLayout, "g", "time-per-division-x", "-1", "600", nullptr},
    {"GraphHalfASecond", graphLayout, "g", "time-per-division-x", "0.5", "0.5", nullptr},
    {"GraphOriginBelow", graphLayout, "g", "offset-y", "-2.5", "-2.5", nullptr},
    {"ChannelUpsideDown", channelLayout, "c", "unit-per-division-y", "-2", "-2", nullptr},
    {"ChannelFine", channelLayout, "c", "unit-per-division-y", "0.001", "0.001", nullptr},
    {"ChannelEarlier", channelLayout, "c", "offset-x", "-3", "-3", nullptr},
    {"ScopeZoomAll", scopeLayout, "o", "time-per-division-x", "-1", "-1", nullptr},
    {"ScopeNearestEntry", scopeLayout, "o", "time-per-division-x", "0.3", "0.1", nullptr},
    {"ScopeZeroIsTheSmallestEntry", scopeLayout, "o", "time-per-division-x", "0", "1e-05", nullptr},
    {"ScopeChannelUpsideDown", scopeChannelLayout, "oc", "unit-per-division-y", "-0.5", "-0.5", nullptr},
    {"BarGaugeNoMinorTicks", barGaugeLayout, "gauge", "tick-inc-minor", "0", "0", nullptr},
    {"BarGaugeNoMajorTicks", barGaugeLayout, "gauge", "tick-inc-major", "-2", "-2", nullptr},
    {"BarGaugeMinAboveMax", barGaugeLayout, "gauge", "min", "30", "30", nullptr},
    {"ClockGaugeNoLabels", clockGaugeLayout, "clock", "tick-inc-label", "0", "0", nullptr},
    {"RadarNoRings", radarLayout, "radar", "range-tick-inc-major", "0", "0", nullptr},
    {"RadarNoTargetSize", radarLayout, "radar", "target-scale-factor", "0", "0", nullptr},
    {"RadarMirroredTargets", radarLayout, "radar", "target-scale-factor", "-10", "-10", nullptr},
    {"ImageBufferBelowZero", imageLayout, "image", "min-x", "-5", "-5", nullptr},
    {"SineConstant", sineLayout, "sine", "frequency", "0", "0", nullptr},
    {"SineInverted", sineLayout, "sine", "amplitude", "-1", "-1", nullptr},
    {"RampReversed", rampLayout, "ramp", "min-value", "200", "200", nullptr},
    {"LineEditNoLowerLimit", lineEditLayout, "entry", "min", "-inf", "-inf", nullptr},
    {"LineEditNoUpperLimit", lineEditLayout, "entry", "max", "inf", "inf", nullptr},
    {"LineEditNotANumberLimit", lineEditLayout, "entry", "max", "nan", "nan", nullptr},
    {"LineEditNegativeGain", lineEditLayout, "entry", "gain", "-2", "-2", nullptr},
    {"SliderNoLowerEnd", sliderLayout, "knob", "min", "-inf", "-inf", nullptr},
    // What they can not work with.
    {"GraphZeroTime", graphLayout, "g", "time-per-division-x", "0", nullptr, "Graph 'trend'"},
    {"GraphNegativeTime", graphLayout, "g", "time-per-division-x", "-2", nullptr, "Graph 'trend'"},
    {"GraphInfiniteTime", graphLayout, "g", "time-per-division-x", "inf", nullptr, "Graph 'trend'"},
    {"ChannelZeroUnit", channelLayout, "c", "unit-per-division-y", "0", nullptr, "Graph Channel 'level'"},
    {"ChannelNegativeZeroUnit", channelLayout, "c", "unit-per-division-y", "-0", nullptr, "Graph Channel 'level'"},
    {"ChannelNotANumberUnit", channelLayout, "c", "unit-per-division-y", "nan", nullptr, "Graph Channel 'level'"},
    {"ScopeInfiniteTime", scopeLayout, "o", "time-per-division-x", "inf", nullptr, "Oscilloscope 'scope'"},
    {"ScopeChannelZeroUnit", scopeChannelLayout, "oc", "unit-per-division-y", "0", nullptr,
     "Oscilloscope Channel 'oc'"},
    {"BarGaugeInfiniteMax", barGaugeLayout, "gauge", "max", "inf", nullptr, "Bar Bauge 'tank'"},
    {"RadarNotANumberScale", radarLayout, "radar", "target-scale-factor", "nan", nullptr, "Radar Map 'radar'"},
    {"SineTooSmallForAFloat", sineLayout, "sine", "amplitude", "1e-50", nullptr,
     "Signal Generator Channel: Sine 'wave'"},
    {"LineEditInfiniteGain", lineEditLayout, "entry", "gain", "inf", nullptr, "Line Edit 'speed'"},
    {"LineEditNotANumberOffset", lineEditLayout, "entry", "offset", "nan", nullptr, "Line Edit 'speed'"},
    {"LineEditLetters", lineEditLayout, "entry", "min", "abc", nullptr, "Line Edit 'speed'"},
    {"SliderTooSmallForAFloat", sliderLayout, "knob", "max", "1e-50", nullptr, "Slider 'volume'"},
    {"SliderBeyondTheFloatRange", sliderLayout, "knob", "max", "3.5e38", nullptr, "Slider 'volume'"},
};

class NumberRule : public FloatProject, public ::testing::WithParamInterface<NumberRuleCase>
{
public:
    QByteArray layoutWith(const QString& attribute) const
    {
        return "<signals/><layout>" + QString::fromLatin1(GetParam().layout).arg(attribute).toUtf8()
               + "</layout><config/>";
    }

    // The warnings of the last load, without the platform's own.
    QStringList loadWarnings() const
    {
        QStringList warnings = messages.texts(QtWarningMsg);
        warnings.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        return warnings;
    }

    // The value of the property in the saved file, in the item's element.
    QString savedValue(const Plugin_GuiItem_Widget* saved) const
    {
        const QString text = savedText();
        const int at = text.indexOf(QStringLiteral("<id><![CDATA[%1]]></id>").arg(saved->objectName()));
        const int element = text.lastIndexOf('<' + saved->getElementName() + ' ', at);
        return attributeIn(text.mid(element, at - element), QString::fromLatin1(GetParam().property));
    }
};

// A value loaded from a file and the same text typed into the property box
// meet one rule: what the item gives a meaning is taken by both, read back
// alike, saved, and loaded again unchanged; what it can not work with is
// refused by both, red where typed and in one line that names the item by
// kind and title where loaded, and the item keeps the property's default.
TEST_P(NumberRule, LoadedAndTypedAlike)
{
    const NumberRuleCase& c = GetParam();
    const QString name = QString::fromLatin1(c.property);
    const QString text = QString::fromLatin1(c.text);

    messages.clear();
    ASSERT_TRUE(writeFile(path(QStringLiteral("project.Kavrio")),
                          projectText(layoutWith(QStringLiteral(" %1=\"%2\"").arg(name, text)))));
    ASSERT_TRUE(map->load(path(QStringLiteral("project.Kavrio"))));
    map->setupAction();
    QCoreApplication::processEvents();
    EXPECT_EQ(errors(), QString());
    Plugin_GuiItem_Widget* loaded = item(c.id);
    ASSERT_NE(loaded, nullptr);
    const QString defaultText = loaded->kavrioProperty(name)->getDefaultValue().toString();
    const QString loadedText = KavrioProperty::valueText(loaded->getKavrioProperty(name));
    if (c.kept) {
        EXPECT_EQ(loadWarnings(), QStringList());
        EXPECT_EQ(loadedText, QString::fromLatin1(c.kept));
        ASSERT_TRUE(map->save());
        EXPECT_EQ(savedValue(loaded), QString::fromLatin1(c.kept));
        const QString saved = savedText();
        messages.clear();
        ASSERT_TRUE(reopen(path(QStringLiteral("project.Kavrio")))) << errors().toStdString();
        EXPECT_EQ(loadWarnings(), QStringList());
        ASSERT_NE(item(c.id), nullptr);
        EXPECT_EQ(KavrioProperty::valueText(item(c.id)->getKavrioProperty(name)), QString::fromLatin1(c.kept));
        ASSERT_TRUE(map->save());
        EXPECT_EQ(savedText(), saved);
    } else {
        EXPECT_EQ(loadWarnings(), QStringList(QStringLiteral("%1 can not work with %2 '%3': %2 stays %4")
                                                  .arg(QString::fromLatin1(c.itemName), name, text, defaultText)));
        EXPECT_EQ(loadedText, defaultText);
    }

    // Typed into the property box of the same item, without the value.
    ASSERT_TRUE(open(layoutWith(QString()))) << errors().toStdString();
    map->setEditMode(true);
    Plugin_GuiItem_Widget* edited = item(c.id);
    ASSERT_NE(edited, nullptr);
    const QVariant before = edited->getKavrioProperty(name);
    edited->notifyStartEditProperty();
    ASSERT_EQ(box()->currentItem(), edited);
    QLineEdit* edit = lineEditOf(*edited, name);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    EXPECT_EQ(edit->styleSheet(), c.kept ? QStringLiteral("color:green;") : QStringLiteral("color:red;"));
    QTest::keyClick(edit, Qt::Key_Return);
    if (c.kept)
        EXPECT_EQ(KavrioProperty::valueText(edited->getKavrioProperty(name)), QString::fromLatin1(c.kept));
    else
        EXPECT_EQ(KavrioProperty::valueText(edited->getKavrioProperty(name)), KavrioProperty::valueText(before));
}

INSTANTIATE_TEST_SUITE_P(Values, NumberRule, ::testing::ValuesIn(numberRuleCases),
                         [](const ::testing::TestParamInfo<NumberRuleCase>& info) {
                             return std::string(info.param.name);
                         });

// The lines of a load name each item as the other lines do: by kind, then
// its title, the title of the signal it shows, or its id; an item with none
// of them by its kind alone.
TEST_F(FloatProject, LoadLinesNameTheItemByKindAndTitle)
{
    const QByteArray project = R"(
  <signals><var name="setpoint" title="Set point" type="float"/></signals>
  <layout>
    <graph time-per-division-x="0">
      <channel data-in="setpoint" unit-per-division-y="0"/>
    </graph>
    <barGauge id="tank" max="inf"/>
  </layout>
  <config/>)";
    messages.clear();
    ASSERT_TRUE(writeFile(path(QStringLiteral("project.Kavrio")), projectText(project)));
    ASSERT_TRUE(map->load(path(QStringLiteral("project.Kavrio"))));
    map->setupAction();
    QCoreApplication::processEvents();
    QStringList warnings = messages.texts(QtWarningMsg);
    warnings.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    EXPECT_EQ(warnings, QStringList({"Graph can not work with time-per-division-x '0': time-per-division-x stays 1",
                                     "Graph Channel 'Set point' can not work with unit-per-division-y '0': "
                                     "unit-per-division-y stays 1",
                                     "Bar Bauge 'tank' can not work with max 'inf': max stays 25"}));
    EXPECT_EQ(errors(), QString());
}

// --- Whole numbers ---------------------------------------------------------------------

// Whether the item keeps the property as a whole number that is typed in a
// line edit as it stands.
bool isWholeNumber(const AbstractTreeItem& item, const KavrioProperty& property)
{
    return property.isEnabled()
           && dynamic_cast<const KavrioProperty_IntegerValidator*>(item.numberCheck(&property)) != nullptr;
}

// Every whole-number property that is typed in a line edit, kind by kind; a
// new one is checked as an integer of its type where it is typed and where
// it is loaded, and its kind needs a place in the table below.
TEST_F(FloatProject, EveryWholeNumberPropertyIsCheckedAsAnIntegerOfItsType)
{
    QList<AbstractTreeItem*> templates;
    GuiItemTemplates::getGuiItemTemplates(templates);
    ASSERT_FALSE(templates.isEmpty());
    // The test plug-in's kinds are no kinds of the program.
    QStringList found;
    QStringList kinds;
    for (AbstractTreeItem* kind : templates) {
        if (kind->getObjectType().startsWith(QLatin1String("test")))
            continue;
        kinds << kind->getObjectType();
        for (const KavrioProperty* property : kind->getKavrioProperties()) {
            if (isWholeNumber(*kind, *property))
                found << kind->getObjectType() + '/' + property->getName();
        }
    }
    for (AbstractTreeItem* kind : templates) {
        auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(kind);
        widget->getPlugin()->deleteWidget(widget);
    }
    // Every kind but the tab page, which its tab places, has the four
    // positions of the common table; its own whole numbers are listed kind
    // by kind.
    kinds.removeAll(QStringLiteral("tabPage"));
    QStringList expected;
    for (const QString& kind : qAsConst(kinds)) {
        for (const char* position : {"pos-x", "pos-y", "pos-width", "pos-hight"})
            expected << kind + '/' + QLatin1String(position);
    }
    expected << QStringList{
        "barGauge/frame-alpha", "barGauge/niddle-alpha", "barGauge/text-alpha", "channel/format-field-width",
        "channel/format-precision", "channel/pen-width", "clockGauge/format-base", "clockGauge/format-field-width",
        "clockGauge/format-precision", "graph/buffer-depth", "graph/division-x", "graph/division-y",
        "lineEdit/format-base", "lineEdit/format-field-width", "lineEdit/format-precision",
        "oscilloscope/division-x", "oscilloscope/division-y", "oscilloscopeChannel/format-field-width",
        "oscilloscopeChannel/format-precision", "oscilloscopeChannel/pen-width", "signalGenerator/update-interval",
        "signalGeneratorChannelImageBuffer/image-height", "signalGeneratorChannelImageBuffer/image-width",
        "signalGeneratorChannelRadarMap/target-count",
    };
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
}

// Where a kind is loaded: in its parent where it has one. Items float in a
// group, so that their place and size are their own.
struct WholeNumberHome
{
    const char* kind;
    const char* parent;
};

void PrintTo(const WholeNumberHome& home, std::ostream* out)
{
    *out << home.kind;
}

const WholeNumberHome wholeNumberHomes[] = {
    {"barGauge", nullptr},
    {"channel", "graph"},
    {"checkBox", nullptr},
    {"clockGauge", nullptr},
    {"comboBox", nullptr},
    {"graph", nullptr},
    {"group", nullptr},
    {"image", nullptr},
    {"imageBuffer", nullptr},
    {"label", nullptr},
    {"lineEdit", nullptr},
    {"logger", nullptr},
    {"muxDemux", nullptr},
    {"namedPipeClient", nullptr},
    {"namedPipeServer", nullptr},
    {"oscilloscope", nullptr},
    {"oscilloscopeChannel", "oscilloscope"},
    {"plainTextEdit", nullptr},
    {"pushButton", nullptr},
    {"radarMap", nullptr},
    {"script", nullptr},
    {"signalGenerator", nullptr},
    {"signalGeneratorChannelImageBuffer", "signalGenerator"},
    {"signalGeneratorChannelRadarMap", "signalGenerator"},
    {"slider", nullptr},
    {"spacer", nullptr},
    {"tab", nullptr},
    {"textBrowser", nullptr},
    {"textEdit", nullptr},
    {"tree", nullptr},
};

bool isPosition(const QString& name)
{
    return name == QLatin1String("pos-x") || name == QLatin1String("pos-y") || name == QLatin1String("pos-width")
           || name == QLatin1String("pos-hight");
}

// Every kind with a whole-number property of its own has a place above; the
// positions of the common table are checked on every kind placed there (a
// channel placed in its parent has none to offer).
TEST_F(FloatProject, EveryKindWithAWholeNumberHasAPlaceInTheTable)
{
    QList<AbstractTreeItem*> templates;
    GuiItemTemplates::getGuiItemTemplates(templates);
    QStringList homeless;
    for (AbstractTreeItem* kind : templates) {
        if (kind->getObjectType().startsWith(QLatin1String("test")))
            continue;
        bool hasHome = false;
        for (const WholeNumberHome& home : wholeNumberHomes)
            hasHome = hasHome || kind->getObjectType() == QLatin1String(home.kind);
        bool wholeNumbers = false;
        for (const KavrioProperty* property : kind->getKavrioProperties())
            wholeNumbers = wholeNumbers || (isWholeNumber(*kind, *property) && !isPosition(property->getName()));
        if (wholeNumbers && !hasHome)
            homeless << kind->getObjectType();
    }
    for (AbstractTreeItem* kind : templates) {
        auto* widget = dynamic_cast<Plugin_GuiItem_Widget*>(kind);
        widget->getPlugin()->deleteWidget(widget);
    }
    EXPECT_EQ(homeless, QStringList());
}

// Texts the property box refuses for a whole number: no number, a number in
// another notation or base, a word for a value that is no finite number, a
// fraction, and numbers beyond every integer type.
const char* const refusedWholeNumbers[] = {"abc", "", "5e", "0x10", "inf", "nan", "1e-50", "3.5e38", "2.5"};

class WholeNumber : public FloatProject, public ::testing::WithParamInterface<WholeNumberHome>
{
public:
    // The item has the id "it" and the title "probe".
    QByteArray layoutWith(const QString& attributes) const
    {
        const WholeNumberHome& home = GetParam();
        QString item = QStringLiteral(R"(<%1 id="it" title="probe"%2/>)").arg(QLatin1String(home.kind), attributes);
        if (home.parent)
            item = QStringLiteral(R"(<%1 id="parent">%2</%1>)").arg(QLatin1String(home.parent), item);
        return "<signals/><layout><group id=\"home\" layout=\"float\">" + item.toUtf8()
               + "</group></layout><config/>";
    }

    QStringList loadWarnings() const
    {
        QStringList warnings = messages.texts(QtWarningMsg);
        warnings.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        warnings.sort();
        return warnings;
    }

    bool load(const QString& attributes)
    {
        messages.clear();
        if (!writeFile(path(QStringLiteral("project.Kavrio")), projectText(layoutWith(attributes))))
            return false;
        if (!map->load(path(QStringLiteral("project.Kavrio"))))
            return false;
        map->setupAction();
        QCoreApplication::processEvents();
        return item("it") != nullptr;
    }

    QString valueOf(const QString& name)
    {
        return KavrioProperty::valueText(item("it")->getKavrioProperty(name));
    }
};

// Every whole-number property of a kind meets one check where it is loaded
// and where it is typed: a text the property box refuses gives one line
// that names the item by kind and title, the property and the text, and the
// property keeps what a new item holds; a whole number loads, saves and
// loads again unchanged, as it is taken where it is typed.
TEST_P(WholeNumber, LoadedAndTypedAlike)
{
    ASSERT_TRUE(load(QString())) << errors().toStdString();
    Plugin_GuiItem_Widget* fresh = item("it");
    QStringList names;
    QMap<QString, QString> defaults;
    QMap<QString, QString> kept;
    for (const KavrioProperty* property : fresh->getKavrioProperties()) {
        if (!isWholeNumber(*fresh, *property))
            continue;
        const QString& name = property->getName();
        names << name;
        defaults.insert(name, property->getDefaultValue().toString());
        kept.insert(name, valueOf(name));
    }
    ASSERT_FALSE(names.isEmpty());
    // A whole number next to what a new item holds, and what the item makes
    // of it (a position only counts in a floating parent).
    QString goodAttributes;
    QMap<QString, QString> good;
    QMap<QString, QString> taken;
    for (const QString& name : qAsConst(names)) {
        // Within what the field takes: one less where one more is beyond it.
        QString next = QString::number(kept.value(name).toLongLong() + 1);
        int position = 0;
        const QValidator* field = fresh->kavrioProperty(name)->getValidator();
        if (field && field->validate(next, position) != QValidator::Acceptable)
            next = QString::number(kept.value(name).toLongLong() - 1);
        good.insert(name, next);
        goodAttributes += QStringLiteral(" %1=\"%2\"").arg(name, good.value(name));
        fresh->setKavrioProperty(name, good.value(name));
        taken.insert(name, valueOf(name));
    }

    for (const char* refused : refusedWholeNumbers) {
        const QString text = QString::fromLatin1(refused);
        SCOPED_TRACE(refused);
        QString attributes;
        QStringList expected;
        for (const QString& name : qAsConst(names))
            attributes += QStringLiteral(" %1=\"%2\"").arg(name, text);
        ASSERT_TRUE(load(attributes)) << errors().toStdString();
        EXPECT_EQ(errors(), QString());
        const QString itemName = item("it")->getItemName();
        for (const QString& name : qAsConst(names)) {
            EXPECT_EQ(valueOf(name), kept.value(name)) << name.toStdString();
            if (text != defaults.value(name))
                expected << QStringLiteral("%1 can not work with %2 '%3': %2 stays %4")
                                .arg(itemName, name, text, defaults.value(name));
        }
        expected.sort();
        EXPECT_EQ(loadWarnings(), expected);
    }

    ASSERT_TRUE(load(goodAttributes)) << errors().toStdString();
    EXPECT_EQ(loadWarnings(), QStringList());
    for (const QString& name : qAsConst(names))
        EXPECT_EQ(valueOf(name), taken.value(name)) << name.toStdString();
    ASSERT_TRUE(map->save());
    const QString saved = savedText();
    ASSERT_TRUE(reopen(path(QStringLiteral("project.Kavrio")))) << errors().toStdString();
    EXPECT_EQ(loadWarnings(), QStringList());
    for (const QString& name : qAsConst(names))
        EXPECT_EQ(valueOf(name), taken.value(name)) << name.toStdString();
    ASSERT_TRUE(map->save());
    EXPECT_EQ(savedText(), saved);

    // Typed into the property box of a new item: refused text is red and
    // put back, a whole number green and taken.
    ASSERT_TRUE(load(QString())) << errors().toStdString();
    map->setEditMode(true);
    Plugin_GuiItem_Widget* edited = item("it");
    edited->notifyStartEditProperty();
    ASSERT_EQ(box()->currentItem(), edited);
    for (const QString& name : qAsConst(names)) {
        SCOPED_TRACE(name.toStdString());
        for (const QString& text : {QStringLiteral("2.5"), QStringLiteral("0x10"), good.value(name)}) {
            QLineEdit* edit = lineEditOf(*edited, name);
            ASSERT_NE(edit, nullptr);
            const QString before = valueOf(name);
            edit->selectAll();
            QTest::keyClicks(edit, text);
            const bool isGood = text == good.value(name);
            EXPECT_EQ(edit->styleSheet(), isGood ? QStringLiteral("color:green;") : QStringLiteral("color:red;"));
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(valueOf(name), isGood ? taken.value(name) : before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WholeNumber, ::testing::ValuesIn(wholeNumberHomes),
                         [](const ::testing::TestParamInfo<WholeNumberHome>& info) {
                             return std::string(info.param.kind);
                         });

} // namespace
