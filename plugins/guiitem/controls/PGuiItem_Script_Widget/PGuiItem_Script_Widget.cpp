#include "PGuiItem_Script_Widget.h"

#include "KavrioProperty.h"
#include "KavrioProperty_RegexValidator.h"
#include "ScriptFile.h"
#include "Version.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextDocument>

namespace {

const QString keyPath = QStringLiteral("path");
const QString keyInlineScript = QStringLiteral("inline-script");
const QString keyExecuteTitle = QStringLiteral("button-execute-title");
const QString keyExecuteVisible = QStringLiteral("button-execute-visible");
const QString keySaveVisible = QStringLiteral("button-save-visible");
const QString keyScriptVisible = QStringLiteral("script-visible");

const QString scriptExtension = QStringLiteral(".script");
const QString notAScriptText =
    QStringLiteral("Path '%1' of '%2' does not end in '%3', the file is neither read nor written");

} // namespace

PGuiItem_Script_Widget::PGuiItem_Script_Widget(PluginInterface_GuiItem* plugin)
    : Plugin_GuiItem_Widget(plugin, QStringLiteral("script"), false, false, false, QStringLiteral("horizontal"))
{
    Q_INIT_RESOURCE(PGuiItem_Script_Widget);
    displayName = QStringLiteral("Script");

    const QString keyLayout = QStringLiteral("layout");
    setKavrioPropertyEnable(keyLayout, true);
    kavrioProperty(keyLayout)->setOptions(QStringList{QStringLiteral("horizontal"), QStringLiteral("vertical")});

    KavrioProperty* path = appendProperty(
        new KavrioProperty(keyPath, KavrioProperty::InputType_lineEdit, true, QString(), false, true));
    path->setDoc(QStringLiteral("Path to a script file to be executed on click. The path must either be an absolute "
                                "path, or relative to the directory containing the configuration file. The file "
                                "extension is .script Note that this property is ignored if %1 is not empty")
                     .arg(keyInlineScript));
    path->setStorageType(KavrioProperty::StorageType_cdata);
    path->setValidator(new KavrioProperty_RegexValidator(KavrioProperty_RegexValidator::Pattern_scriptPath));
    scriptPath = path->getDefaultValue().toString();

    KavrioProperty* inlineRow = appendProperty(
        new KavrioProperty(keyInlineScript, KavrioProperty::InputType_lineEdit, true, QString(), false, false));
    inlineRow->setStorageType(KavrioProperty::StorageType_cdata);
    inlineRow->setSupportedVersion(Version(QStringLiteral("2.17")), Version(-1, 0, 0));
    inlineRow->setDoc(QStringLiteral("Inline script. If value is not empty, this script is executed instead of the "
                                     "script specified by %1")
                          .arg(keyPath));
    inlineScript = inlineRow->getDefaultValue().toString();

    KavrioProperty* titleRow = appendProperty(new KavrioProperty(
        keyExecuteTitle, KavrioProperty::InputType_lineEdit, true, QStringLiteral("Execute"), false, false));
    titleRow->setDoc(QStringLiteral("Text displayed on the execute button"));
    titleRow->setStorageType(KavrioProperty::StorageType_cdata);
    executeTitle = titleRow->getDefaultValue().toString();

    const struct
    {
        const QString& key;
        const char* defaultValue;
        const char* doc;
        bool* flag;
    } visibilityRows[] = {
        {keyExecuteVisible, "true", "Show / hide the execute button.", &executeVisible},
        {keySaveVisible, "false", "Show / hide the save button.", &saveVisible},
        {keyScriptVisible, "false", "Show / hide the script.", &scriptVisible},
    };
    for (const auto& row : visibilityRows) {
        KavrioProperty* property = appendProperty(new KavrioProperty(
            row.key, KavrioProperty::InputType_checkBox, true, QString::fromLatin1(row.defaultValue), false, false));
        property->setDoc(QString::fromLatin1(row.doc));
        *row.flag = property->getDefaultValue().toBool();
    }

    PGuiItem_Doc::setStyleSheetDoc(
        *this, QStringLiteral("PGuiItem_Script_Widget"),
        {{QStringLiteral("Edit area"), QStringLiteral("QPlainTextEdit"), QStringLiteral("__script")},
         {QStringLiteral("Execute button"), QStringLiteral("QPushButton"), QStringLiteral("__execute")},
         {QStringLiteral("Save button"), QStringLiteral("QPushButton"), QStringLiteral("__save")}});

    // The project relays the scripts the item hands on to its executor.
    scriptRelay = true;

    groupBox = new QGroupBox(this);
    setInputWidget(groupBox);
    frameLayout->addWidget(groupBox);
    // The base's "layout" acts on this inner layout; the layout's own value
    // reads back from it, so a new item starts in the property's default.
    childLayout = createLayout(groupBox, kavrioProperty(keyLayout)->getDefaultValue().toString());
    groupBox->setLayout(childLayout);

    scriptEdit = new QPlainTextEdit(groupBox);
    scriptEdit->setObjectName(QStringLiteral("__script"));
    childLayout->addWidget(scriptEdit);

    executeButton = new QPushButton(executeTitle, groupBox);
    executeButton->setObjectName(QStringLiteral("__execute"));
    childLayout->addWidget(executeButton);
    connect(executeButton, &QPushButton::clicked, this, &PGuiItem_Script_Widget::onExcuteClicked);

    saveButton = new QPushButton(QStringLiteral("Save"), groupBox);
    saveButton->setObjectName(QStringLiteral("__save"));
    childLayout->addWidget(saveButton);
    connect(saveButton, &QPushButton::clicked, this, &PGuiItem_Script_Widget::onSaveClicked);

    groupBox->installEventFilter(this);
    installEventFilter(this);
    // A new item shows as its settings say from the start: one button.
    reload();
}

void PGuiItem_Script_Widget::reload()
{
    Plugin_GuiItem_Widget::reload();
    groupBox->setTitle(title());
    executeButton->setVisible(executeVisible);
    scriptEdit->setVisible(scriptVisible);
    saveButton->setVisible(saveVisible);
    executeButton->setText(executeTitle);
}

QVariant PGuiItem_Script_Widget::setKavrioProperty(QString name, QVariant value)
{
    if (getKavrioProperty(name) == value)
        return value;
    if (name == keyPath)
        setPath(value.toString());
    else if (name == keyInlineScript)
        inlineScript = value.toString();
    else if (name == keyExecuteVisible)
        executeVisible = value.toBool();
    else if (name == keySaveVisible)
        saveVisible = value.toBool();
    else if (name == keyScriptVisible)
        scriptVisible = value.toBool();
    else if (name == keyExecuteTitle)
        executeTitle = value.toString();
    else
        Plugin_GuiItem_Widget::setKavrioProperty(name, value);
    reload();
    raiseDataChanged();
    return getKavrioProperty(name);
}

QVariant PGuiItem_Script_Widget::getKavrioProperty(QString name) const
{
    if (name == keyPath)
        return scriptPath;
    if (name == keyInlineScript)
        return inlineScript;
    if (name == keyExecuteVisible)
        return executeVisible;
    if (name == keySaveVisible)
        return saveVisible;
    if (name == keyScriptVisible)
        return scriptVisible;
    if (name == keyExecuteTitle)
        return executeTitle;
    return Plugin_GuiItem_Widget::getKavrioProperty(name);
}

void PGuiItem_Script_Widget::setBasePath(QString path, bool copyFiles)
{
    const QString oldFolder = basePath;
    const QString oldFile = resolvedPath();
    Plugin_GuiItem_Widget::setBasePath(std::move(path), copyFiles);
    // Only a relative name moves with the folder; a path of another kind was
    // reported when it was set.
    if (scriptPath.isEmpty() || !QDir::isRelativePath(scriptPath) || !scriptPath.endsWith(scriptExtension))
        return;
    const QString newFile = resolvedPath();
    if (newFile.isEmpty() || newFile == triedPath)
        return;
    if (!copyFiles || oldFile.isEmpty()) {
        onLoadClicked();
        return;
    }
    // The project moves to another folder: its script goes along, unless a
    // file of that name is there already. Only a regular file is copied,
    // reading a FIFO would block.
    const bool copied = QFileInfo(oldFile).isFile() && !QFileInfo::exists(newFile);
    if (copied)
        saveExternal(ScriptFile::localName(scriptPath), oldFolder, basePath);
    triedPath = newFile;
    // The copy holds the text's bytes; a file that was there before does
    // not, and the text only overwrites it once edited.
    if (copied && textSource == oldFile) {
        textSource = newFile;
    } else {
        textSource.clear();
        sourceText.clear();
    }
}

bool PGuiItem_Script_Widget::wantsSaveEvent()
{
    return true;
}

bool PGuiItem_Script_Widget::acceptsDataItem(DataItem*)
{
    return false;
}

AbstractTreeItem* PGuiItem_Script_Widget::createInstance()
{
    return new PGuiItem_Script_Widget(getPlugin());
}

void PGuiItem_Script_Widget::setPath(const QString& path)
{
    scriptPath = path;
    onLoadClicked();
}

// --- Script file ------------------------------------------------------------------

QString PGuiItem_Script_Widget::resolvedPath() const
{
    if (scriptPath.isEmpty() || !QDir::isRelativePath(scriptPath))
        return scriptPath;
    // Without a folder the name would be looked up from the root of the file
    // system.
    if (basePath.isEmpty())
        return QString();
    return basePath + QLatin1Char('/') + ScriptFile::localName(scriptPath);
}

void PGuiItem_Script_Widget::untieText()
{
    textSource.clear();
    sourceText.clear();
    scriptEdit->document()->setModified(false);
}

void PGuiItem_Script_Widget::onSave()
{
    onSaveClicked();
}

void PGuiItem_Script_Widget::onLoadClicked()
{
    // Whatever is read or not, the text shown is not that of the new path.
    untieText();
    triedPath.clear();
    if (scriptPath.isEmpty()) {
        log(QvLog_Interface::Type_error, QStringLiteral("File path not set for '%1'").arg(title()));
        return;
    }
    // Project files and scripts bypass the editor's validator: a file of
    // another kind is neither read nor, later, overwritten.
    if (!scriptPath.endsWith(scriptExtension)) {
        log(QvLog_Interface::Type_error, notAScriptText.arg(scriptPath, name(), scriptExtension));
        return;
    }
    const QString path = resolvedPath();
    // A relative name is read once the project's folder is known
    // (setBasePath); a project hands it over after the item's properties.
    if (path.isEmpty())
        return;
    triedPath = path;
    QString text;
    bool lossless = false;
    // Regular files only: a FIFO or a device would block the GUI or never
    // end.
    if (!ScriptFile::read(path, text, &lossless)) {
        log(QvLog_Interface::Type_error, QStringLiteral("Can't open file for read: '%1'").arg(path));
        return;
    }
    scriptEdit->setPlainText(text);
    untieText();
    // Text that is not the file's bytes (not UTF-8, a zero byte) would
    // change the file if written back: it stays unwritten until edited.
    if (lossless) {
        textSource = path;
        sourceText = text;
    }
}

void PGuiItem_Script_Widget::onSaveClicked()
{
    if (scriptPath.isEmpty()) {
        log(QvLog_Interface::Type_error, QStringLiteral("File path not set for '%1'").arg(title()));
        return;
    }
    const QString path = resolvedPath();
    QTextDocument* document = scriptEdit->document();
    const bool edited = document->isModified();
    // Only text read from this very file, or edited since, is the file's to
    // keep; other text would overwrite the user's script.
    if (!edited && (textSource.isEmpty() || textSource != path))
        return;
    if (!scriptPath.endsWith(scriptExtension)) {
        log(QvLog_Interface::Type_error, notAScriptText.arg(scriptPath, name(), scriptExtension));
        return;
    }
    // Unedited, the text as read: the editor itself would turn line ends
    // and non-breaking spaces into others.
    const QString text = edited ? scriptEdit->toPlainText() : sourceText;
    const QByteArray bytes = text.toUtf8();
    // A new file replaces the old one only once it is whole: a full disk
    // leaves the old script as it was. Only a regular file is replaced. The
    // flush comes before the commit, which would put a copy whose last
    // buffered bytes failed in place of the script.
    QSaveFile file(path);
    const bool written = !path.isEmpty() && (!QFileInfo::exists(path) || QFileInfo(path).isFile())
                         && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
                         && file.commit();
    if (!written) {
        log(QvLog_Interface::Type_error,
            QStringLiteral("Can't opent file for write: '%1'").arg(path.isEmpty() ? scriptPath : path));
        return;
    }
    textSource = path;
    sourceText = text;
    triedPath = path;
    document->setModified(false);
}

void PGuiItem_Script_Widget::onExcuteClicked()
{
    // The executor runs the script to its end before this returns, and it
    // may delete the item: nothing is touched after the emit.
    emit executeScript(inlineScript.isEmpty() ? scriptEdit->toPlainText() : inlineScript);
}
