#include "ConfigHandler.h"

#include "BrowserTreeModel.h"
#include "ComInterface.h"
#include "ConfigData.h"
#include "DataHandler.h"
#include "DataItemPool.h"
#include "GuiItemPool.h"
#include "KavrioProperty.h"
#include "NestedLoopGuard.h"
#include "PluginInterface_GuiItem.h"
#include "ProtocolEngine.h"
#include "QvXmlDomParser.h"
#include "QvXmlStore.h"
#include "QvXmlStore_Node.h"
#include "ScriptExecutor.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>
#include <QtDebug>

namespace {

// One name for one project file however a path spells it (links, "..",
// "."): its canonical path, or its absolute path while it does not exist.
QString projectFileIdentity(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

const QString keyVersion = QStringLiteral("version");

// Bits of a signal's access rights.
constexpr int accessRead = 1;
constexpr int accessWrite = 2;

// The file format this program writes and the newest it reads; files whose
// major number is not above the oldest one's are refused, and files up to the
// last patched one get the changes of later formats while they are read.
const Version currentFileVersion = Version::program();
const Version oldestRefusedFileVersion(1, 0, 0);
const Version lastPatchedFileVersion(2, 12, 0);

// Stands in for the log sink while the XML store works: the store's lines go
// on to the sink as they are, its errors too unless they are held back for
// the caller to report in its own words. Without a sink, errors become
// critical messages rather than vanishing.
class StoreLog : public QvLog_Interface
{
public:
    explicit StoreLog(bool holdErrors)
        : previous(qvLog)
        , holdErrors(holdErrors)
    {
        qvLog = this;
    }
    ~StoreLog() override { qvLog = previous; }
    StoreLog(const StoreLog&) = delete;
    StoreLog& operator=(const StoreLog&) = delete;

    void log(QvLog_Interface::Type type, const QString& text) override
    {
        if (type == Type_error) {
            lastError = text;
            if (holdErrors)
                return;
            if (!previous) {
                qCritical().noquote() << text;
                return;
            }
        }
        if (previous)
            previous->log(type, text);
    }

    QString lastError;

private:
    QvLog_Interface* previous;
    bool holdErrors;
};

// Counts the critical messages of the GUI thread while it lives, passing
// every message on: the item tree reports each section or item it refuses
// during an import with one.
class CriticalCounter
{
public:
    CriticalCounter()
        : outer(current)
    {
        current = this;
        previous = qInstallMessageHandler(&CriticalCounter::handler);
    }
    ~CriticalCounter()
    {
        qInstallMessageHandler(previous);
        current = outer;
    }
    CriticalCounter(const CriticalCounter&) = delete;
    CriticalCounter& operator=(const CriticalCounter&) = delete;

    int count = 0;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        CriticalCounter* counter = current;
        if (!counter)
            return;
        if (type == QtCriticalMsg && QThread::currentThread() == counter->thread)
            ++counter->count;
        if (counter->previous)
            counter->previous(type, context, text);
    }
    static CriticalCounter* current;
    QtMessageHandler previous = nullptr;
    CriticalCounter* outer;
    QThread* const thread = QThread::currentThread();
};

CriticalCounter* CriticalCounter::current = nullptr;

// The first element named "root", the document element itself or, depth
// first in document order, one below it: the element that carries the file's
// version and whose children are the project's sections. Null when there is
// none.
QDomElement findRootElement(const QDomDocument& document)
{
    const QString rootName = QStringLiteral("root");
    QDomElement element = document.documentElement();
    const QDomElement top = element;
    while (!element.isNull()) {
        if (element.tagName() == rootName)
            return element;
        QDomElement next = element.firstChildElement();
        // Without children: the next sibling, or that of the nearest
        // ancestor that has one, never leaving the document element.
        for (QDomElement up = element; next.isNull() && up != top; up = up.parentNode().toElement())
            next = up.nextSiblingElement();
        element = next;
    }
    return QDomElement();
}

// The element whose children are the sections: the "root" element, else the
// document element.
QDomElement sectionsElement(const QDomDocument& document)
{
    const QDomElement root = findRootElement(document);
    return root.isNull() ? document.documentElement() : root;
}

// Old files kept the port's settings on the "interface" element itself; they
// move to a "port" element at its end. Only the first interface is patched.
void patchInterface(QDomElement sections)
{
    for (QDomElement element = sections.firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        if (element.tagName() != QLatin1String("interface"))
            continue;
        QDomElement port = sections.ownerDocument().createElement(QStringLiteral("port"));
        const QDomNamedNodeMap attributes = element.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr attribute = attributes.item(i).toAttr();
            port.setAttribute(attribute.name(), attribute.value());
        }
        while (element.attributes().count() > 0)
            element.removeAttributeNode(element.attributes().item(0).toAttr());
        element.appendChild(port);
        qInfo().noquote() << QStringLiteral("[1]Interface configuration patched.");
        return;
    }
}

// Old files held bare "protocol" elements; each one now lives alone in a
// "protocolEngine" element at its old place.
void patchProtocols(QDomElement sections)
{
    QDomElement element = sections.firstChildElement();
    while (!element.isNull()) {
        if (element.tagName() != QLatin1String("protocol")) {
            element = element.nextSiblingElement();
            continue;
        }
        QDomElement engine = sections.ownerDocument().createElement(QStringLiteral("protocolEngine"));
        sections.insertAfter(engine, element);
        engine.appendChild(element);
        qInfo().noquote() << QStringLiteral("[1] Protocol configuration patched.");
        element = engine.nextSiblingElement();
    }
}

// The reason to refuse a file of that "root" element, or nothing. Sets the
// file version from its attribute.
QString versionRefusal(const QDomElement& root, Version& fileVersion)
{
    if (root.isNull())
        return QString(); // no version to check
    if (!root.hasAttribute(keyVersion))
        return QStringLiteral("The version of the configuration file is not set");
    fileVersion.setVersion(root.attribute(keyVersion));
    if (fileVersion.isUndefined())
        return QStringLiteral("The version of the configuration file could not be decoded");
    if (fileVersion.getMajor() <= oldestRefusedFileVersion.getMajor())
        return QStringLiteral("The version of the configuration file '%1' is not supported by this version of Kavrio")
            .arg(fileVersion.toString());
    if (fileVersion > currentFileVersion)
        return QStringLiteral(
                   "This newer version of the configuration file '%1' is not supported by this version of Kavrio")
            .arg(fileVersion.toString());
    return QString();
}

} // namespace

ConfigHandler::ConfigHandler()
    : AbstractTreeItemQObject(QStringLiteral("root"), QStringLiteral("root"), true)
    , version(-1, 0, 0)
    , scriptExecutor(std::make_unique<ScriptExecutor>(*this))
{
    setTreeItemScopeRoot(true);
    auto* property = new KavrioProperty(keyVersion, KavrioProperty::InputType_lineEdit, true, QString(), false, true);
    property->setDoc(QStringLiteral("Version of the configuration file"));
    appendProperty(property);

    systemObjectTemplates << new DataItemPool() << new GuiItemPool() << new ComInterface() << new ProtocolEngine()
                          << new ConfigData();
    registerChilds(systemObjectTemplates);
}

ConfigHandler::~ConfigHandler()
{
    close();
    // The model goes before the children: their removal would otherwise
    // reach it row by row. The tree's items must not reach it afterwards.
    AbstractTreeItem::model = nullptr;
    delete model;
    model = nullptr;
    deleteTreeItemChilds();
    disconnectRecursive();
    qDeleteAll(systemObjectTemplates);
    systemObjectTemplates.clear();
}

// --- Sections -----------------------------------------------------------------------

void ConfigHandler::configureTreeItem(AbstractTreeItem* child)
{
    if (!child)
        return;
    if (auto* pool = dynamic_cast<DataItemPool*>(child)) {
        pool->receiver = this;
        shareDataItemPool();
    } else if (auto* panel = dynamic_cast<GuiItemPool*>(child)) {
        panel->setProjectRoot(this);
        panel->setKavrioProperty(QStringLiteral("layout"), QStringLiteral("vertical"));
        panel->setDataItemPoolRecursive(dataItemPool);
        // The panel's own requests: an item dropped on its background is
        // added, and a tool box kind dropped with the right button on an
        // item placed directly on it replaces that item. Its other requests
        // cannot arise: it offers no data paths, auto-connect or on-click,
        // runs no scripts and is never dragged or removed.
        disconnect(panel, &Plugin_GuiItem_Widget::addElement, this, &ConfigHandler::onAddElement);
        connect(panel, &Plugin_GuiItem_Widget::addElement, this, &ConfigHandler::onAddElement, Qt::DirectConnection);
        disconnect(panel, &Plugin_GuiItem_Widget::swap, this, &ConfigHandler::onSwap);
        connect(panel, &Plugin_GuiItem_Widget::swap, this, &ConfigHandler::onSwap, Qt::DirectConnection);
        connect(panel, &Plugin_GuiItem_Widget::startEditProperty, this, &ConfigHandler::startEditProperty,
                Qt::UniqueConnection);
        connect(panel, &Plugin_GuiItem_Widget::stopEditProperty, this, &ConfigHandler::stopEditProperty,
                Qt::UniqueConnection);
        connect(this, &ConfigHandler::editMode, panel, &Plugin_GuiItem_Widget::onSetEditMode, Qt::UniqueConnection);
        if (userWidget && userWidget->layout())
            userWidget->layout()->addWidget(panel);
        panel->setBasePath(projectDir, false);
        emit editMode(editModeEnabled);
        return;
    } else if (auto* interface = dynamic_cast<ComInterface*>(child)) {
        interface->setProjectHandler(this);
        interface->createComUi(mainWindow);
        interface->setDataItemPool(dataItemPool);
    } else if (auto* engine = dynamic_cast<ProtocolEngine*>(child)) {
        engine->setDataItemPool(dataItemPool);
    } else if (auto* config = dynamic_cast<ConfigData*>(child)) {
        config->setBasePath(projectDir, false);
        connect(config, &ConfigData::executeScript, this, &ConfigHandler::onExecuteScript, Qt::UniqueConnection);
    } else {
        return;
    }
    if (auto* section = dynamic_cast<AbstractTreeItemQObject*>(child)) {
        connect(section, &AbstractTreeItemQObject::startEditProperty, this, &ConfigHandler::startEditProperty,
                Qt::UniqueConnection);
        connect(section, &AbstractTreeItemQObject::stopEditProperty, this, &ConfigHandler::stopEditProperty,
                Qt::UniqueConnection);
    }
}

void ConfigHandler::unconfigureTreeItem(AbstractTreeItem*) {}

void ConfigHandler::shareDataItemPool()
{
    // Whichever section comes first, each one that reads the pool has the
    // current one, and none once it is gone.
    if (comInterface) {
        comInterface->setDataItemPool(dataItemPool);
        if (DataHandler* handler = comInterface->getDataHandler())
            handler->setDataItemPool(dataItemPool);
    }
    for (ProtocolEngine* engine : qAsConst(protocolEngines))
        engine->setDataItemPool(dataItemPool);
    if (layout)
        layout->setDataItemPoolRecursive(dataItemPool);
}

bool ConfigHandler::insertTreeItemChild(int index, AbstractTreeItem* child)
{
    if (index < 0 || index > children.size())
        index = children.size();
    if (auto* pool = dynamic_cast<DataItemPool*>(child); pool && !dataItemPool) {
        children.insert(index, child);
        dataItemPool = pool;
        return true;
    }
    if (auto* panel = dynamic_cast<GuiItemPool*>(child); panel && !layout) {
        children.insert(index, child);
        layout = panel;
        return true;
    }
    if (auto* interface = dynamic_cast<ComInterface*>(child); interface && !comInterface) {
        children.insert(index, child);
        comInterface = interface;
        return true;
    }
    if (auto* engine = dynamic_cast<ProtocolEngine*>(child)) {
        children.insert(index, child);
        protocolEngines.append(engine);
        return true;
    }
    if (auto* config = dynamic_cast<ConfigData*>(child); config && !configData) {
        children.insert(index, child);
        configData = config;
        return true;
    }
    qCritical().noquote() << QStringLiteral("Can't add '%1' to '%2'")
                                 .arg(child ? child->getTreeItemFullInfoPath() : QString(), getTreeItemFullInfoPath());
    return false;
}

void ConfigHandler::removeOneTreeItemChild(AbstractTreeItem* child)
{
    children.removeOne(child);
    if (child == dataItemPool) {
        dataItemPool = nullptr;
        // The signals go with their pool, and so do their actions.
        signalsWithActions.clear();
        shareDataItemPool();
    }
    if (child == layout)
        layout = nullptr;
    if (child == comInterface)
        comInterface = nullptr;
    if (child == configData)
        configData = nullptr;
    protocolEngines.removeOne(dynamic_cast<ProtocolEngine*>(child));
}

AbstractTreeItem* ConfigHandler::createTreeItem(QDomNode node)
{
    const QDomElement element = node.toElement();
    if (element.isNull())
        return nullptr;
    const QString tag = element.tagName();
    for (AbstractTreeItem* templateItem : qAsConst(systemObjectTemplates)) {
        if (templateItem->getObjectType() != tag)
            continue;
        if (AbstractTreeItem* clone = templateItem->clone())
            return clone;
        break;
    }
    qCritical().noquote() << QStringLiteral("System object with tag '%1' unknown.").arg(tag);
    return nullptr;
}

bool ConfigHandler::isTreeItemChildEnabled(AbstractTreeItem* child)
{
    const bool open = !filePath.isEmpty();
    if (dynamic_cast<DataItemPool*>(child) || dynamic_cast<GuiItemPool*>(child) || dynamic_cast<ConfigData*>(child))
        return open;
    if (dynamic_cast<ComInterface*>(child) || dynamic_cast<ProtocolEngine*>(child))
        return open && dataItemPool;
    return false;
}

// --- Tree identity ------------------------------------------------------------------

bool ConfigHandler::hasTreeItemChilds() const
{
    return !children.isEmpty();
}

int ConfigHandler::getTreeItemChildCount() const
{
    return children.size();
}

AbstractTreeItem* ConfigHandler::getTreeItemChildAt(int index) const
{
    return children.value(index);
}

int ConfigHandler::indexOfTreeItemChild(AbstractTreeItem* child) const
{
    return children.indexOf(child);
}

bool ConfigHandler::containsTreeItemChild(AbstractTreeItem* child) const
{
    return children.contains(child);
}

QString ConfigHandler::getTreeItemUniqueId() const
{
    return QStringLiteral("configHandler");
}

AbstractTreeItem* ConfigHandler::createInstance()
{
    return new ConfigHandler();
}

void ConfigHandler::connectToAll() {}

void ConfigHandler::disconnectFromAll()
{
    notifyStopEditProperty();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

QVariant ConfigHandler::setKavrioProperty(QString name, QVariant value)
{
    if (value == getKavrioProperty(name))
        return value;
    if (name == keyVersion)
        version.setVersion(value.toString());
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant ConfigHandler::getKavrioProperty(QString name) const
{
    if (name == keyVersion)
        return version.toString();
    return QVariant();
}

QString ConfigHandler::getObjectGroup()
{
    return QStringLiteral("Main configuration");
}

// --- Project ------------------------------------------------------------------------

void ConfigHandler::setEditMode(bool on)
{
    editModeEnabled = on;
    emit editMode(on);
}

void ConfigHandler::createModel()
{
    if (model)
        return;
    model = new BrowserTreeModel(this);
    // Sections and items take their scope root's model as they connect.
    AbstractTreeItem::model = model;
}

DataItem* ConfigHandler::getDataItem(QString path)
{
    if (!dataItemPool)
        return nullptr;
    return dynamic_cast<DataItem*>(dataItemPool->findTreeItemByShortId(std::move(path)));
}

bool ConfigHandler::newFile(QWidget*, QString path)
{
    qInfo().noquote() << QStringLiteral("New config file '%1'").arg(path);
    close();
    fileWithRefusals.clear();
    filePath = path;
    projectDir = QFileInfo(path).absolutePath();
    version = currentFileVersion;
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("root"));
    document.appendChild(root);
    for (const char* name : {"signals", "layout", "config"})
        root.appendChild(document.createElement(QString::fromLatin1(name)));
    const bool imported = importSections(&document, version);
    if (layout)
        layout->refreshStyle();
    return imported;
}

bool ConfigHandler::load(QWidget* parent, QString path)
{
    // A load its predecessor's scripts asked for goes on with their chain;
    // any other starts a new one.
    const QString chained = projectFileIdentity(path);
    if (chainedRequests.removeOne(chained))
        loadChain.append(chained);
    else
        loadChain = QStringList{chained};
    const bool outerLoad = !loading;
    loading = true;
    const auto endLoading = qScopeGuard([this, outerLoad]() {
        if (outerLoad)
            loading = false;
    });
    // The file is read and checked before the open project closes: a file
    // refused while reading leaves that project as it was, unsaved edits
    // included.
    lastLoadKeptProject = true;
    qInfo().noquote() << QStringLiteral("Loading config file '%1'").arg(path);
    // Only a regular file: a FIFO would hold the open until a writer came,
    // and the reading until it left, with the whole window; a folder or a
    // device is no project either.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << QStringLiteral("Can't open file '%1'").arg(path);
        return false;
    }

    // Read within the bounds of every document from outside: one nested so
    // deeply that the DOM, or any walk over the tree, would overflow the
    // stack, or whose entities expand beyond reason, is refused before the
    // DOM is built, in the same line as a file that is no XML: the bound's
    // words and where the reading stopped.
    QDomDocument document;
    {
        QvXmlDomParser parser = QvXmlDomParser::forDocuments();
        if (!parser.readDocument(&file, &document)) {
            qCritical().noquote() << QStringLiteral("Error in the xml file '%1': %2. line %3, column %4")
                                         .arg(path, parser.quotedMessage(), QString::number(parser.line),
                                              QString::number(parser.column));
            return false;
        }
    }
    file.close();

    // A file of a version this program does not read is refused before the
    // open project closes, too.
    const QDomElement sections = sectionsElement(document);
    Version fileVersion(-1, 0, 0);
    const QString refusal = versionRefusal(findRootElement(document), fileVersion);
    if (!refusal.isEmpty()) {
        // Another project asked for while the box is open waits for the box:
        // this load is still on the stack.
        NestedLoopGuard loop;
        QMessageBox::information(parent, QStringLiteral("Configuration file compatibility error"), refusal,
                                 QMessageBox::Ok, QMessageBox::NoButton);
        qCritical().noquote() << refusal;
    }
    // The patch changes the document alone, and is logged whatever the
    // check said.
    if (fileVersion.isUndefined() || fileVersion <= lastPatchedFileVersion) {
        qInfo().noquote() << QStringLiteral("Patching configuration file for backwards compatibility.");
        patchInterface(sections);
        patchProtocols(sections);
    }
    if (!refusal.isEmpty())
        return false;
    lastLoadKeptProject = false;
    close();
    loadHadErrors = false;
    fileWithRefusals.clear();

    filePath = path;
    projectDir = QFileInfo(path).absolutePath();
    const bool imported = importSections(&document, fileVersion);
    if (loadHadErrors)
        fileWithRefusals = filePath;
    if (comInterface)
        comInterface->executeAfterConfigurationLoad();
    for (ProtocolEngine* engine : QList<ProtocolEngine*>(protocolEngines))
        engine->executeAfterConfigurationLoad();
    if (layout)
        layout->executeAfterConfigurationLoad();
    if (configData)
        configData->executeAfterLoadScript();
    document.clear();
    if (layout)
        layout->refreshStyle();
    return imported;
}

bool ConfigHandler::importSections(QDomDocument* document, Version fileVersion)
{
    if (!document)
        return false;
    // Only the sections at the top of the project: an element of the same
    // name deeper down belongs to its section.
    const QDomElement sections = sectionsElement(*document);
    QDomDocument scratch;
    QDomElement scratchRoot = scratch.createElement(QStringLiteral("root"));
    scratch.appendChild(scratchRoot);
    struct Section
    {
        const char* name;
        bool mandatory;
    };
    static const Section order[] = {
        {"signals", true}, {"layout", true}, {"interface", false}, {"protocolEngine", false}, {"config", true}};

    CriticalCounter criticals;
    int refused = 0;
    for (const Section& section : order) {
        const QString name = QString::fromLatin1(section.name);
        QList<QDomElement> elements;
        for (QDomElement element = sections.firstChildElement(name); !element.isNull();
             element = element.nextSiblingElement(name))
            elements.append(element);
        if (elements.isEmpty() && section.mandatory)
            elements.append(scratchRoot.appendChild(scratch.createElement(name)).toElement());
        for (const QDomElement& element : qAsConst(elements)) {
            if (!importChildFromXmlX(element, fileVersion, -1))
                ++refused;
        }
    }
    loadHadErrors = criticals.count > 0 || refused > 0;
    if (refused > 0)
        return false;
    version = currentFileVersion;
    return true;
}

bool ConfigHandler::save()
{
    if (filePath.isEmpty())
        return false;
    emit saveEvent();
    QvXmlStore store{QString()};
    QvXmlStore_Node* node = exportToXmlX(currentFileVersion);
    if (!node) {
        qCritical().noquote() << QStringLiteral("Nothing to write: '%1' is left as it was").arg(filePath);
        return false;
    }
    store.root->addNode(node);
    if (filePath == fileWithRefusals && !keepRefusedFile())
        return false;
    StoreLog storeLog(false);
    if (!store.save(filePath, true, 4, false))
        return false;
    if (filePath == fileWithRefusals)
        fileWithRefusals.clear();
    return true;
}

bool ConfigHandler::keepRefusedFile()
{
    // What the load refused is not in the project and would be missing from
    // the file from now on: the file as it was stays beside it.
    QFile original(filePath);
    if (!original.exists())
        return true;
    const QString backupPath = filePath + QStringLiteral(".bak");
    // Flushed before the commit, which would put a copy that stopped short
    // in place.
    QSaveFile backup(backupPath);
    if (!original.open(QIODevice::ReadOnly) || !backup.open(QIODevice::WriteOnly)
        || backup.write(original.readAll()) != original.size() || !backup.flush() || !backup.commit()) {
        qCritical().noquote() << QStringLiteral("Can't keep '%1' as '%2'; it is left as it was")
                                     .arg(filePath, backupPath);
        return false;
    }
    qWarning().noquote() << QStringLiteral("Parts of '%1' could not be loaded; the file as it was is kept as '%2'")
                                .arg(filePath, backupPath);
    return true;
}

bool ConfigHandler::saveAs(QString path)
{
    if (!layout)
        return false;
    const QString oldFilePath = filePath;
    QString oldProjectDir = projectDir;
    filePath = path;
    projectDir = QFileInfo(path).absolutePath();
    QString newProjectDir = projectDir;
    if (configData)
        configData->setBasePath(projectDir, true);
    layout->updateBasePathRecursive(newProjectDir, true);
    if (save())
        return true;
    // The project stays where it was; files copied along stay at the new
    // place, where nothing refers to them.
    filePath = oldFilePath;
    projectDir = oldProjectDir;
    if (configData)
        configData->setBasePath(projectDir, false);
    if (layout)
        layout->updateBasePathRecursive(oldProjectDir, false);
    return false;
}

void ConfigHandler::close()
{
    if (configData)
        configData->executeBeforeCloseScript();
    if (layout)
        layout->executeBeforeConfigurationClose();
    for (ProtocolEngine* engine : QList<ProtocolEngine*>(protocolEngines))
        engine->executeBeforeConfigurationClose();
    if (comInterface)
        comInterface->executeBeforeConfigurationClose();
    emit disableEditProperty();
    filePath.clear();
    projectDir.clear();
    // The panel goes whole and nothing of it shows again: out of sight
    // before its items let go of their signals (which changes what they
    // show), none of them asks for a repaint on its way out.
    if (layout)
        layout->hide();
    deleteTreeItemChilds();
    // Whatever had actions went with the project.
    guiItemsWithActions.clear();
    signalsWithActions.clear();
    emit enableEditProperty();
}

void ConfigHandler::executeScript(QString script)
{
    scriptExecutor->run(script);
}

bool ConfigHandler::runScriptFile(const QString& path)
{
    return scriptExecutor->runFile(path);
}

void ConfigHandler::guiById(QString idPattern, QString property, QString value)
{
    if (!layout)
        return;
    const QRegularExpression pattern(idPattern);
    if (!pattern.isValid())
        return;
    // Setting a property may delete other items (a swap, a script it runs):
    // each is held guarded and skipped once gone.
    QList<QPointer<Plugin_GuiItem_Widget>> items;
    for (Plugin_GuiItem_Widget* item : layout->findChildren<Plugin_GuiItem_Widget*>()) {
        if (pattern.match(item->objectName()).hasMatch())
            items.append(item);
    }
    for (const QPointer<Plugin_GuiItem_Widget>& item : qAsConst(items)) {
        if (!item)
            continue;
        qInfo().noquote() << QStringLiteral("[2]%1.%2=%3").arg(item->name(), property, value);
        item->setKavrioProperty(property, value);
    }
}

void ConfigHandler::requestProjectLoad(const QString& path)
{
    const QString file = projectFileIdentity(path);
    if (loading) {
        if (loadChain.contains(file)) {
            qCritical().noquote()
                << QStringLiteral("Project '%1' was opened by the scripts of this load already, not again")
                       .arg(path);
            return;
        }
        chainedRequests.append(file);
    }
    emit loadProject(path);
}

// --- Requests of items and signals --------------------------------------------------

void ConfigHandler::onMap(Plugin_GuiItem_Widget* element, bool input)
{
    const QString path = input ? element->getNameIn() : element->getNameOut();
    if (path.isEmpty())
        return;
    DataItem* signal = getDataItem(path);
    if (!signal)
        return;
    if (input)
        element->connectInput(signal);
    else
        element->connectOutput(signal);
}

void ConfigHandler::onAutoConnect(Plugin_GuiItem_Widget* element, QString name)
{
    if (name.isEmpty())
        return;
    DataItem* signal = getDataItem(name);
    if (!signal)
        return;
    bool accepted = false;
    if (signal->getAccess() & accessWrite)
        accepted = element->setKavrioProperty(QStringLiteral("data-out"), name) == name;
    if (signal->getAccess() & accessRead)
        accepted = element->setKavrioProperty(QStringLiteral("data-in"), name) == name || accepted;
    if (!accepted)
        qWarning().noquote() << QStringLiteral("%1 has no read or write access").arg(name);
}

void ConfigHandler::onActionUpdated(Plugin_GuiItem_Widget* element)
{
    guiItemsWithActions.removeAll(nullptr);
    const bool listed = guiItemsWithActions.contains(element);
    const bool hasActions = !element->getClickEvents().isEmpty();
    if (!listed && hasActions)
        guiItemsWithActions.append(element);
    else if (listed && !hasActions)
        guiItemsWithActions.removeAll(element);
    emit clickActionsChanged(element);
}

void ConfigHandler::onActionUpdated(DataItem* dataItem)
{
    signalsWithActions.removeAll(nullptr);
    const bool listed = signalsWithActions.contains(dataItem);
    const bool hasActions = !dataItem->matchEvents.isEmpty();
    if (listed && !hasActions) {
        qInfo().noquote() << QStringLiteral("[2] Action removed for signal '%1'").arg(dataItem->getTreeItemScopePath());
        signalsWithActions.removeAll(dataItem);
    } else if (!listed && hasActions) {
        qInfo().noquote() << QStringLiteral("[2] Action append for signal '%1'").arg(dataItem->getTreeItemScopePath());
        signalsWithActions.append(dataItem);
    }
    emit matchActionsChanged(dataItem);
}

void ConfigHandler::onAddElement(Plugin_GuiItem_Widget* parent, QDomNode config, Version version, int index)
{
    // Requests come from items and plug-ins alike; one without an item is
    // dropped.
    if (!parent)
        return;
    AbstractTreeItem* child = parent->importChildFromXmlX(config, version, index);
    if (child && editModeEnabled)
        emit startEditProperty(child);
}

void ConfigHandler::onRemoveMe(Plugin_GuiItem_Widget* element)
{
    // The panel root has no parent item and stays.
    if (Plugin_GuiItem_Widget* parent = element ? element->getParentGuiElement() : nullptr)
        parent->deleteTreeItemChild(element);
}

void ConfigHandler::onSwap(Plugin_GuiItem_Widget* element, QDomNode config, Version version)
{
    Plugin_GuiItem_Widget* parent = element ? element->getParentGuiElement() : nullptr;
    if (!parent)
        return;
    // What the old item holds moves into the new one; where the new kind
    // can not hold it, nothing is replaced.
    const QString kind = config.toElement().tagName();
    const QString refusal = element->replaceRefusal(kind);
    if (!refusal.isEmpty()) {
        qWarning().noquote() << refusal;
        return;
    }
    const int index = parent->indexOfTreeItemChild(element);
    AbstractTreeItem* newItem = parent->importChildFromXmlX(config, version, index);
    if (!newItem)
        return;
    newItem->cloneProperties(element);
    // Read before the children leave: a face may show what they hold.
    const QVariantMap face = element->faceState();
    if (!element->moveTreeItemChildsTo(newItem)) {
        // Its kind holds items of theirs, yet the new item turned one down:
        // the old item stays with all it holds. An item that could not go
        // back stays in the new one, which then stays beside it: nothing is
        // deleted with it.
        const int stuck = newItem->getTreeItemChildCount();
        QString line = QStringLiteral("'%1' was not replaced: the new %2 did not take the items it holds")
                           .arg(element->objectName(), kind);
        if (stuck > 0)
            line += QStringLiteral("; %1 that could not go back stay in the new %2").arg(stuck).arg(kind);
        qWarning().noquote() << line;
        if (stuck == 0)
            parent->deleteTreeItemChild(newItem);
        return;
    }
    // An item of the same kind shows what the old one's face showed (Run/
    // Stop, zoom, the current page); another kind starts as it is.
    auto* newWidget = dynamic_cast<Plugin_GuiItem_Widget*>(newItem);
    if (newWidget && newWidget->getObjectType() == element->getObjectType())
        newWidget->takeFaceState(face);
    // Out of the tree (and its views) before it is freed, so that no walk
    // meets it again.
    parent->removeChild(element);
    if (PluginInterface_GuiItem* plugin = element->getPlugin())
        plugin->deleteWidget(element);
    else
        delete element;
}

void ConfigHandler::onExecuteScript(QString script)
{
    executeScript(std::move(script));
}

void ConfigHandler::onMap(DataItem* dataItem)
{
    QString path = dataItem->getTreeItemScopePath();
    if (dataItem->name.isEmpty())
        return;
    if (layout)
        layout->mapRecursive(dataItem, path);
    if (comInterface && comInterface->getDataHandler())
        comInterface->getDataHandler()->mapSignal(dataItem);
    for (ProtocolEngine* engine : QList<ProtocolEngine*>(protocolEngines))
        engine->map(dataItem);
}

void ConfigHandler::onUpdateAutoConnect(DataItem* dataItem)
{
    QString path = dataItem->getTreeItemScopePath();
    if (layout)
        layout->updateAutoConnectRecursive(dataItem, path);
}

void ConfigHandler::onLog(QvLog_Interface::Type type, QString text)
{
    if (qvLog)
        qvLog->log(type, text);
}
