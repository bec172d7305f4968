/*
 * Holds a target's apply-to filter text and its get, set and data children, which the core reads
 * when it works with signals. Children sit in tree order in one list, while two typed pointers and
 * a separate list of data children mirror it; insertion and removal must change both views
 * together. Creating and configuring items is handed to the core, so neither does anything while
 * no core is set. A second set of child objects, the templates, serves registration and property
 * documentation and never joins the tree's own children.
 */
#include "PProtocol_Generic_Target.h"

#include "KavrioProperty.h"
#include "PProtocol_Generic_Core.h"
#include "PProtocol_Generic_Doc.h"
#include "PProtocol_Generic_TargetData.h"
#include "PProtocol_Generic_TargetGet.h"
#include "PProtocol_Generic_TargetSet.h"

#include <QRegularExpression>
#include <QtDebug>

namespace {

// Reports, once when a target takes its apply-to text, each filter whose
// path is no valid expression; such a filter selects nothing.
void reportBadFilters(const QString& applyTo)
{
    // The split cuts at every pipe, also inside a path, so "{a:x|y}" is checked as the two filters
    // "{a:x" and "y}".
    for (const QString& filter : applyTo.split(QLatin1Char('|'))) {
        QString type;
        QRegularExpression path;
        // A filter that parseFilter turns down passes without a message here; only one that parses
        // but carries a bad path expression is reported.
        if (PProtocol_Generic_Core::parseFilter(filter, type, path) && !path.isValid())
            qWarning().noquote() << QStringLiteral("PProtocol_Generic_Target: apply-to filter '%1' is no valid "
                                                   "expression (%2), it selects no signal")
                                        .arg(filter, path.errorString());
    }
}

} // namespace

PProtocol_Generic_Target::PProtocol_Generic_Target()
    : PProtocol_Generic_Item(QStringLiteral("target"), true)
{
    auto* applyToProperty =
        new KavrioProperty(QStringLiteral("apply-to"), KavrioProperty::InputType_lineEdit, true, QString(), true, true);
    applyToProperty->setDoc(PProtocol_Generic_Doc::withTypeNames(QStringLiteral(
        "List of signals filters for which this target applies.<br/>Multiple filters are separated using the pipe "
        "character '|'<br/>Each filter must follow the syntax <b>{[signal type]:[signal path]}</b> where [signal type] "
        "filter signals by types (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15), and [signal path] "
        "is a regex matched against the signal path.<br/>Note that both [signal type] and [signal path] are optional. "
        "When [signal path] is omitted, the colon ':' must be omitted too.<br/>")));
    appendProperty(applyToProperty);

    // getChildPropertyDoc reads these templates by position, so changing their order or putting
    // one in between means changing its indexes too.
    childTemplates.append(new PProtocol_Generic_TargetGet());
    childTemplates.append(new PProtocol_Generic_TargetSet());
    childTemplates.append(new PProtocol_Generic_TargetData());
    registerChilds(childTemplates);
}

PProtocol_Generic_Target::~PProtocol_Generic_Target()
{
    // The children go first, while this class's lists and overrides still exist; from a base
    // destructor, virtual calls would no longer reach them.
    deleteTreeItemChilds();
    // The templates are not in childs, so the call above does not cover them.
    qDeleteAll(childTemplates);
    childTemplates.clear();
}

QVariant PProtocol_Generic_Target::setKavrioProperty(QString name, QVariant value)
{
    // An unchanged value leaves early, so the filters are not reported again and no change is
    // raised.
    if (getKavrioProperty(name) == value)
        return value;
    if (name == QLatin1String("apply-to")) {
        applyTo = value.toString();
        reportBadFilters(applyTo);
    }
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PProtocol_Generic_Target::getKavrioProperty(QString name) const
{
    if (name == QLatin1String("apply-to"))
        return applyTo;
    return QVariant();
}

bool PProtocol_Generic_Target::hasTreeItemChilds() const
{
    return !childs.isEmpty();
}

int PProtocol_Generic_Target::getTreeItemChildCount() const
{
    return childs.size();
}

AbstractTreeItem* PProtocol_Generic_Target::getTreeItemChildAt(int index) const
{
    return index >= 0 && index < childs.size() ? childs.at(index) : nullptr;
}

int PProtocol_Generic_Target::indexOfTreeItemChild(AbstractTreeItem* child) const
{
    return childs.indexOf(child);
}

bool PProtocol_Generic_Target::containsTreeItemChild(AbstractTreeItem* child) const
{
    return childs.contains(child);
}

// The call is static, so an item can be deleted even when no core is set.
void PProtocol_Generic_Target::deleteTreeItem(AbstractTreeItem* item) const
{
    PProtocol_Generic_Core::deleteGenericItem(item);
}

AbstractTreeItem* PProtocol_Generic_Target::createTreeItem(QDomNode node)
{
    // The core, the scope root, makes the items of its whole subtree.
    return core ? core->createTreeItem(node) : nullptr;
}

AbstractTreeItem* PProtocol_Generic_Target::createInstance()
{
    return new PProtocol_Generic_Target();
}

QString PProtocol_Generic_Target::getTreeItemUniqueId() const
{
    return QString();
}

QString PProtocol_Generic_Target::getCaptionText() const
{
    return applyTo;
}

QString PProtocol_Generic_Target::getObjectGroup()
{
    return QStringLiteral("Target");
}

// The texts come out in the reverse of registration order: data, then set, then get.
QString PProtocol_Generic_Target::getChildPropertyDoc(const Version& version)
{
    // Templates in registration order: get, set, data.
    return childTemplates.at(2)->getPropertyDoc(version, QStringLiteral("Target Data object"))
           + childTemplates.at(1)->getPropertyDoc(version, QStringLiteral("Target Set object"))
           + childTemplates.at(0)->getPropertyDoc(version, QStringLiteral("Target Get object"));
}

void PProtocol_Generic_Target::configureTreeItem(AbstractTreeItem* item)
{
    if (core)
        core->configureTreeItem(item);
}

// Each data child builds the core's eol into its expression, so an eol change has no effect on
// matching until the children are rebuilt here.
void PProtocol_Generic_Target::importDataProperties()
{
    for (PProtocol_Generic_TargetData* data : qAsConst(dataChilds))
        data->importProperties();
}

bool PProtocol_Generic_Target::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    auto* data = dynamic_cast<PProtocol_Generic_TargetData*>(child);
    auto* get = dynamic_cast<PProtocol_Generic_TargetGet*>(child);
    auto* set = dynamic_cast<PProtocol_Generic_TargetSet*>(child);
    // Any number of data children is accepted, but a get or set only while its slot is free. A
    // null child fails all three casts and is refused too, which is why the message below tests
    // child before using it.
    if (!data && !(get && !getChild) && !(set && !setChild)) {
        qCritical().noquote() << QStringLiteral("Can't add '%1' to '%2'")
                                     .arg(child ? child->getTreeItemFullInfoPath() : QString(),
                                          getTreeItemFullInfoPath());
        return false;
    }
    // The index is clamped rather than refused: with 3 children, 10 appends at 3 and -1 inserts at
    // 0.
    childs.insert(qBound(0, index, childs.size()), child);
    // dataChilds grows at its end whatever the index, so it holds the order of insertion, not the
    // tree order.
    if (data)
        dataChilds.append(data);
    else if (get)
        getChild = get;
    else
        setChild = set;
    return true;
}

void PProtocol_Generic_Target::removeOneTreeItemChild(AbstractTreeItem* child)
{
    // An item that is not a child changes nothing. A removed child is only detached here, not
    // deleted.
    if (!childs.removeOne(child))
        return;
    // Clearing the slot lets insertTreeItemChild accept a new get or set, and keeps getGet and
    // getSet from handing out the removed one.
    if (child == getChild)
        getChild = nullptr;
    else if (child == setChild)
        setChild = nullptr;
    else
        dataChilds.removeOne(dynamic_cast<PProtocol_Generic_TargetData*>(child));
}
