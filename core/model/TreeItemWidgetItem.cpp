#include "TreeItemWidgetItem.h"

#include "AbstractTreeItem.h"
#include "AbstractTreeItem_PropertyEditor.h"
#include "KavrioProperty.h"
#include "KavrioProperty_Enum.h"
#include "KavrioProperty_EnumItem.h"
#include "KavrioProperty_FloatValidator.h"
#include "NumberText.h"
#include "TextEditKeyFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPair>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextDocument>
#include <QTextEdit>
#include <QValidator>
#include <QVector>

namespace {

const QString typedAcceptable = QStringLiteral("color:green;");
const QString typedRefused = QStringLiteral("color:red;");
const QString editingDone = QStringLiteral("color:#928285;");

// The enumeration property's name: its check box row becomes the whole
// enumeration editor.
const QString enumPropertyName = QStringLiteral("enum");

// Bits of the owner's enumeration feature mask: the entry fields offered.
enum EnumFeature : int
{
    EnumFeature_data = 0x01,
    EnumFeature_value = 0x02,
    EnumFeature_title = 0x04,
    EnumFeature_image = 0x08,
    EnumFeature_matchEvent = 0x10
};

// "10 / 0xA": an entry of the enumeration's combo box.
QString enumEntryText(quint64 data)
{
    return QString::number(data) + QStringLiteral(" / 0x") + QString::number(data, 16).toUpper();
}

QVariant enumEntryData(quint64 data)
{
    return QVariant(qulonglong(data));
}

// An entry key as signal values are read ("0x" hexadecimal, "0b" binary,
// else decimal). A negative number would wrap around into a huge key, so
// it is refused like text that is no number or exceeds 64 bits.
bool parseEnumKey(const QString& text, quint64* key)
{
    if (text.contains(QLatin1Char('-')))
        return false;
    bool ok = false;
    *key = NumberText::stringToUint(text, &ok);
    return ok;
}

} // namespace

TreeItemWidgetItem::TreeItemWidgetItem(AbstractTreeItem* owner, KavrioProperty* property, QWidget* parentWidget)
    : property(property)
    , owner(owner)
{
    if (!owner || !property)
        return;
    switch (property->getInputType()) {
    case KavrioProperty::InputType_lineEdit:
        buildLineEdit(parentWidget);
        break;
    case KavrioProperty::InputType_comboBox:
        buildComboBox(parentWidget);
        break;
    case KavrioProperty::InputType_checkBox:
        if (isEnumeration())
            buildEnumeration(parentWidget);
        else
            buildCheckBox(parentWidget);
        break;
    case KavrioProperty::InputType_pushButton:
        buildPushButton(parentWidget);
        break;
    case KavrioProperty::InputType_textEdit:
        buildTextEdit(parentWidget);
        break;
    case KavrioProperty::InputType_signalSelection:
        buildSignalSelection(parentWidget);
        break;
    default:
        return;
    }
    refresh();
}

TreeItemWidgetItem::~TreeItemWidgetItem()
{
    if (textEdit && keyFilter)
        textEdit->removeEventFilter(keyFilter);
    // The widgets may be in the middle of emitting the signal that led here.
    if (label)
        label->deleteLater();
    if (widget)
        widget->deleteLater();
    owner = nullptr;
    property = nullptr;
}

// --- Building -------------------------------------------------------------------------

void TreeItemWidgetItem::buildLineEdit(QWidget* parentWidget)
{
    label = new QLabel(property->getName(), parentWidget);
    lineEdit = new QLineEdit(parentWidget);
    widget = lineEdit.data();
    connect(lineEdit.data(), &QLineEdit::editingFinished, this, &TreeItemWidgetItem::onLineEditEditingFinished);
    connect(lineEdit.data(), &QLineEdit::textEdited, this, &TreeItemWidgetItem::onLineEditTextEdited);
}

void TreeItemWidgetItem::buildComboBox(QWidget* parentWidget)
{
    label = new QLabel(property->getName(), parentWidget);
    comboBox = new QComboBox(parentWidget);
    widget = comboBox.data();
    connect(comboBox.data(), &QComboBox::currentTextChanged, this, &TreeItemWidgetItem::onComboCurrentTextChanged);
}

void TreeItemWidgetItem::buildCheckBox(QWidget* parentWidget)
{
    label = new QLabel(property->getName(), parentWidget);
    checkBox = new QCheckBox(parentWidget);
    widget = checkBox.data();
    connect(checkBox.data(), &QCheckBox::clicked, this, &TreeItemWidgetItem::onCheckBoxClicked);
}

void TreeItemWidgetItem::buildEnumeration(QWidget* parentWidget)
{
    label = new QLabel(property->getName(), parentWidget);
    auto* group = new QGroupBox(parentWidget);
    widget = group;
    auto* form = new QFormLayout(group);

    enumCheckBox = new QCheckBox(group);
    form->addRow(property->getName(), enumCheckBox.data());
    connect(enumCheckBox.data(), &QCheckBox::clicked, this, &TreeItemWidgetItem::onEnumCheckBoxClicked);

    enumCombo = new QComboBox(group);
    form->addRow(QStringLiteral("data"), enumCombo.data());
    connect(enumCombo.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TreeItemWidgetItem::onEnumComboCurrentIndexChanged);

    struct Field
    {
        QPointer<QLineEdit>* edit;
        int feature;
        const char* title;
        void (TreeItemWidgetItem::*slot)();
    };
    const Field fields[] = {
        {&enumDataEdit, EnumFeature_data, "data", &TreeItemWidgetItem::onEnumDataChange},
        {&enumValueEdit, EnumFeature_value, "value", &TreeItemWidgetItem::onEnumValueChange},
        {&enumTitleEdit, EnumFeature_title, "title", &TreeItemWidgetItem::onEnumTitleChange},
        {&enumImageEdit, EnumFeature_image, "image", &TreeItemWidgetItem::onEnumImageChange},
        {&enumMatchEventEdit, EnumFeature_matchEvent, "matchEvent", &TreeItemWidgetItem::onEnumMatchEventChange},
    };
    const int features = owner->getEnumColumnMask();
    for (const Field& field : fields) {
        auto* edit = new QLineEdit(group);
        *field.edit = edit;
        if (features & field.feature) {
            form->addRow(QString::fromLatin1(field.title), edit);
            connect(edit, &QLineEdit::editingFinished, this, field.slot);
        } else {
            // Kept for the refresh, which empties it, but never shown.
            edit->hide();
        }
    }
}

void TreeItemWidgetItem::buildPushButton(QWidget* parentWidget)
{
    auto* button = new QPushButton(property->getName(), parentWidget);
    widget = button;
    connect(button, &QPushButton::clicked, this, &TreeItemWidgetItem::onCustomSettings);
}

void TreeItemWidgetItem::buildTextEdit(QWidget* parentWidget)
{
    label = new QLabel(property->getName(), parentWidget);
    textEdit = new QTextEdit(parentWidget);
    widget = textEdit.data();
    keyFilter = new TextEditKeyFilter(this);
    textEdit->installEventFilter(keyFilter);
}

void TreeItemWidgetItem::buildSignalSelection(QWidget* parentWidget)
{
    label = new QLabel(property->getName(), parentWidget);
    auto* container = new QWidget(parentWidget);
    widget = container;
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    selectionEdit = new QLineEdit(container);
    auto* setButton = new QPushButton(QStringLiteral("+"), container);
    auto* clearButton = new QPushButton(QStringLiteral("-"), container);
    // Narrow buttons leave the room to the path, also in a narrow dock.
    for (QPushButton* button : {setButton, clearButton})
        button->setMaximumWidth(2 * button->sizeHint().height());
    layout->addWidget(selectionEdit.data());
    layout->addWidget(setButton);
    layout->addWidget(clearButton);
    connect(selectionEdit.data(), &QLineEdit::editingFinished, this,
            &TreeItemWidgetItem::onSignalSelectionEditingFinished);
    connect(selectionEdit.data(), &QLineEdit::textEdited, this, &TreeItemWidgetItem::onSignalSelectionTextEdited);
    connect(setButton, &QPushButton::clicked, this, &TreeItemWidgetItem::onSignalSelectionSet);
    connect(clearButton, &QPushButton::clicked, this, &TreeItemWidgetItem::onSignalSelectionClear);
}

bool TreeItemWidgetItem::isEnumeration() const
{
    return property->getInputType() == KavrioProperty::InputType_checkBox && property->getName() == enumPropertyName;
}

// --- Access ---------------------------------------------------------------------------

QLabel* TreeItemWidgetItem::getLabel() const
{
    return label.data();
}

QWidget* TreeItemWidgetItem::getEditor() const
{
    return widget.data();
}

QLineEdit* TreeItemWidgetItem::getSelectionEdit() const
{
    return selectionEdit.data();
}

QCheckBox* TreeItemWidgetItem::getEnumCheckBox() const
{
    return enumCheckBox.data();
}

QComboBox* TreeItemWidgetItem::getEnumCombo() const
{
    return enumCombo.data();
}

QLineEdit* TreeItemWidgetItem::getEnumDataEdit() const
{
    return enumDataEdit.data();
}

QLineEdit* TreeItemWidgetItem::getEnumValueEdit() const
{
    return enumValueEdit.data();
}

QLineEdit* TreeItemWidgetItem::getEnumTitleEdit() const
{
    return enumTitleEdit.data();
}

QLineEdit* TreeItemWidgetItem::getEnumImageEdit() const
{
    return enumImageEdit.data();
}

QLineEdit* TreeItemWidgetItem::getEnumMatchEventEdit() const
{
    return enumMatchEventEdit.data();
}

// --- Showing the value -------------------------------------------------------------------

void TreeItemWidgetItem::refresh()
{
    if (!widget || !property || !owner)
        return;
    const QScopedValueRollback<bool> showing(updating, true);
    const QVariant value = owner->getKavrioProperty(property->getName());

    switch (property->getInputType()) {
    case KavrioProperty::InputType_lineEdit:
        if (lineEdit) {
            lineEdit->setText(storedText());
            lineEdit->setModified(false);
        }
        break;
    case KavrioProperty::InputType_comboBox:
        if (comboBox) {
            const QMap<QString, QVariant>& options = property->getOptions();
            // Listed anew only when the options changed: the box may be
            // emitting the very change that led here.
            bool listed = comboBox->count() == options.size();
            int row = 0;
            for (auto option = options.cbegin(); listed && option != options.cend(); ++option, ++row)
                listed = comboBox->itemText(row) == option.key() && comboBox->itemData(row) == option.value();
            if (!listed) {
                comboBox->clear();
                for (auto option = options.cbegin(); option != options.cend(); ++option)
                    comboBox->addItem(option.key(), option.value());
            }
            comboBox->setCurrentIndex(comboBox->findText(KavrioProperty::valueText(value)));
        }
        break;
    case KavrioProperty::InputType_checkBox:
        if (isEnumeration())
            refreshEnumeration();
        else if (checkBox)
            checkBox->setChecked(value.toBool());
        break;
    case KavrioProperty::InputType_textEdit:
        if (textEdit) {
            textEdit->setPlainText(KavrioProperty::valueText(value));
            textEdit->document()->setModified(false);
        }
        break;
    case KavrioProperty::InputType_signalSelection:
        if (selectionEdit) {
            selectionEdit->setText(KavrioProperty::valueText(value));
            selectionEdit->setModified(false);
        }
        break;
    default:
        break;
    }

    const bool writable = property->isWritable();
    if (label)
        label->setEnabled(writable);
    widget->setEnabled(writable);
}

QString TreeItemWidgetItem::storedText() const
{
    const QVariant value = owner->getKavrioProperty(property->getName());
    if (property->getInputType() == KavrioProperty::InputType_lineEdit)
        return property->encodeValue(QVariant(KavrioProperty::valueText(value)));
    return KavrioProperty::valueText(value);
}

// --- Committing -----------------------------------------------------------------------

bool TreeItemWidgetItem::isAcceptable(const QString& text) const
{
    auto accepts = [&text](const QValidator* validator) {
        QString probe = text;
        int position = 0;
        return !validator || validator->validate(probe, position) == QValidator::Acceptable;
    };
    // A property that holds a float or a double, or a whole number its item
    // reads in decimal, takes a number of its type's range only, and for a
    // float or a double one its item can work with (its number rule),
    // whatever else its own validator lets through: text that is no number
    // would be kept as 0, a float beyond the range as "inf". The check is the
    // one a loaded value meets, and it alone decides on the words "inf" and
    // "nan", which a number validator knows nothing of.
    const QValidator* numberCheck = owner->numberCheck(property);
    if (numberCheck && KavrioProperty_FloatValidator::isWord(text))
        return accepts(numberCheck);
    return accepts(property->getValidator()) && accepts(numberCheck);
}

void TreeItemWidgetItem::colourTypedText(QLineEdit* edit)
{
    edit->setStyleSheet(isAcceptable(edit->text()) ? typedAcceptable : typedRefused);
}

bool TreeItemWidgetItem::commit(const QVariant& value)
{
    if (!property->isWritable())
        return true;
    // Rows go with their editor, which closes before its owner goes: a row
    // still there after the call has its owner too.
    const QPointer<TreeItemWidgetItem> self(this);
    owner->setKavrioPropertyByUser(property->getName(), value);
    return !self.isNull();
}

void TreeItemWidgetItem::finishLineEdit(QLineEdit* edit, bool decode)
{
    const QPointer<QLineEdit> field(edit);
    const QString text = edit->text();
    // Text equal to what the stored value shows is not committed: a display
    // that does not read back exactly (a rounded float, a decorated number)
    // would otherwise change the value when focus merely passes through.
    if (isAcceptable(text) && text != storedText()) {
        if (!commit(decode ? property->decodeValue(text) : QVariant(text)))
            return;
    }
    // Shows what the owner holds: refused or intermediate text is put back,
    // and so is a value the owner did not take as typed.
    refresh();
    if (field)
        field->setStyleSheet(editingDone);
}

void TreeItemWidgetItem::onLineEditEditingFinished()
{
    if (!widget || updating || !lineEdit)
        return;
    finishLineEdit(lineEdit.data(), true);
}

void TreeItemWidgetItem::onLineEditTextEdited()
{
    if (!widget || updating || !lineEdit)
        return;
    colourTypedText(lineEdit.data());
}

void TreeItemWidgetItem::onCheckBoxClicked(bool clicked)
{
    if (!widget || updating)
        return;
    if (commit(QVariant(clicked)))
        refresh();
}

void TreeItemWidgetItem::onComboCurrentTextChanged(QString text)
{
    if (!widget || updating)
        return;
    // The option's title is the stored value.
    if (commit(QVariant(text)))
        refresh();
}

void TreeItemWidgetItem::commitTextEdit()
{
    if (!widget || updating || !textEdit || !textEdit->document()->isModified())
        return;
    const QString text = textEdit->toPlainText();
    if (text == KavrioProperty::valueText(owner->getKavrioProperty(property->getName())))
        return;
    if (commit(QVariant(text)))
        refresh();
}

void TreeItemWidgetItem::onCustomSettings()
{
    // Items have no custom settings dialog of their own yet.
}

void TreeItemWidgetItem::onSignalSelectionSet()
{
    if (!owner || !property)
        return;
    // A receiver may run a chooser dialog, in whose loop this row and its
    // owner may go: nothing here is touched afterwards.
    emit sigSelectSignal(owner, property);
}

void TreeItemWidgetItem::onSignalSelectionEditingFinished()
{
    if (!widget || updating || !selectionEdit)
        return;
    finishLineEdit(selectionEdit.data(), false);
}

void TreeItemWidgetItem::onSignalSelectionTextEdited()
{
    if (!widget || updating || !selectionEdit)
        return;
    colourTypedText(selectionEdit.data());
}

void TreeItemWidgetItem::onSignalSelectionClear()
{
    if (!owner || !property)
        return;
    if (commit(QVariant(QString())))
        refresh();
}

// --- Enumeration ----------------------------------------------------------------------

void TreeItemWidgetItem::fillEnumCombo()
{
    const QList<KavrioProperty_EnumItem*>& entries = owner->getEnum().getItems();
    bool listed = enumCombo->count() == entries.size();
    for (int row = 0; listed && row < entries.size(); ++row)
        listed = enumCombo->itemData(row) == enumEntryData(entries.at(row)->data);
    if (listed)
        return;
    const QVariant picked = enumCombo->currentData();
    enumCombo->clear();
    for (const KavrioProperty_EnumItem* entry : entries)
        enumCombo->addItem(enumEntryText(entry->data), enumEntryData(entry->data));
    enumCombo->setCurrentIndex(picked.isValid() ? enumCombo->findData(picked) : -1);
}

KavrioProperty_EnumItem* TreeItemWidgetItem::pickedEnumEntry() const
{
    if (!enumCombo)
        return nullptr;
    const QVariant data = enumCombo->currentData();
    bool ok = false;
    const quint64 key = data.toULongLong(&ok);
    return data.isValid() && ok ? owner->getEnum().get(key) : nullptr;
}

void TreeItemWidgetItem::selectEnumEntry(unsigned long long data)
{
    const QScopedValueRollback<bool> picking(updating, true);
    fillEnumCombo();
    enumCombo->setCurrentIndex(enumCombo->findData(enumEntryData(data)));
}

void TreeItemWidgetItem::refreshEnumeration()
{
    if (!enumCheckBox || !enumCombo)
        return;
    const bool checked = owner->getKavrioProperty(property->getName()).toBool();
    enumCheckBox->setChecked(checked);
    enumCheckBox->setEnabled(property->isWritable());
    fillEnumCombo();

    const bool active = owner->hasEnum() && checked;
    const KavrioProperty_EnumItem* entry = active ? pickedEnumEntry() : nullptr;
    const QList<QPointer<QLineEdit>*> edits = {&enumDataEdit, &enumValueEdit, &enumTitleEdit, &enumImageEdit,
                                              &enumMatchEventEdit};
    if (!entry) {
        enumCombo->setCurrentIndex(-1);
        for (QPointer<QLineEdit>* edit : edits) {
            if (*edit) {
                (*edit)->clear();
                (*edit)->setEnabled(false);
            }
        }
        // Switched on without an entry picked: a key may be typed in.
        enumCombo->setEnabled(active);
        if (enumDataEdit)
            enumDataEdit->setEnabled(active);
        return;
    }

    enumCombo->setCurrentIndex(enumCombo->findData(enumEntryData(entry->data)));
    enumCombo->setEnabled(true);
    const QString texts[] = {QStringLiteral("0x") + QString::number(entry->data, 16).toUpper(), entry->value,
                             entry->title, entry->image, entry->matchEvent};
    for (int i = 0; i < edits.size(); ++i) {
        if (QLineEdit* edit = *edits.at(i)) {
            edit->setText(texts[i]);
            edit->setEnabled(true);
        }
    }
}

bool TreeItemWidgetItem::refreshEditor()
{
    const QPointer<TreeItemWidgetItem> self(this);
    AbstractTreeItem_PropertyEditor* editor = owner->getPropertyEditor();
    if (editor && editor->getRows().contains(this))
        editor->refresh();
    else
        refresh();
    return !self.isNull();
}

bool TreeItemWidgetItem::afterEnumChange()
{
    if (!refreshEditor())
        return false;
    const QPointer<TreeItemWidgetItem> self(this);
    owner->onImportPropertyDone();
    return !self.isNull();
}

void TreeItemWidgetItem::onEnumCheckBoxClicked(bool clicked)
{
    if (!widget || updating)
        return;
    if (!commit(QVariant(clicked)))
        return;
    const QList<KavrioProperty_EnumItem*>& entries = owner->getEnum().getItems();
    if (entries.isEmpty()) {
        const QScopedValueRollback<bool> picking(updating, true);
        enumCombo->setCurrentIndex(-1);
    } else {
        selectEnumEntry(entries.first()->data);
    }
    afterEnumChange();
}

void TreeItemWidgetItem::onEnumComboCurrentIndexChanged(int)
{
    if (!widget || updating)
        return;
    // Shows the entry picked.
    refreshEditor();
}

void TreeItemWidgetItem::onEnumDataChange()
{
    if (!widget || updating || !enumDataEdit || !enumCombo)
        return;
    const QString text = enumDataEdit->text().trimmed();
    KavrioProperty_Enum& enumeration = owner->getEnum();
    if (text.isEmpty()) {
        if (KavrioProperty_EnumItem* entry = pickedEnumEntry()) {
            const quint64 key = entry->data;
            const bool hadMatchEvent = !entry->matchEvent.isEmpty();
            {
                const QScopedValueRollback<bool> picking(updating, true);
                enumCombo->removeItem(enumCombo->currentIndex());
            }
            enumeration.remove(key);
            // An action of a removed entry could no longer be seen or
            // edited: it goes with the entry.
            if (hadMatchEvent) {
                const QPointer<TreeItemWidgetItem> self(this);
                owner->unsetMatchEvent(key);
                if (!self)
                    return;
            }
        }
    } else {
        quint64 key = 0;
        if (parseEnumKey(text, &key)) {
            if (!enumeration.get(key))
                enumeration.add(key, QString(), QString(), QString());
            selectEnumEntry(key);
        }
    }
    afterEnumChange();
}

void TreeItemWidgetItem::changeEnumText(QLineEdit* edit, QString KavrioProperty_EnumItem::*field)
{
    if (!widget || updating || !edit)
        return;
    if (KavrioProperty_EnumItem* entry = pickedEnumEntry())
        entry->*field = edit->text();
    afterEnumChange();
}

void TreeItemWidgetItem::onEnumValueChange()
{
    changeEnumText(enumValueEdit.data(), &KavrioProperty_EnumItem::value);
}

void TreeItemWidgetItem::onEnumTitleChange()
{
    changeEnumText(enumTitleEdit.data(), &KavrioProperty_EnumItem::title);
}

void TreeItemWidgetItem::onEnumImageChange()
{
    changeEnumText(enumImageEdit.data(), &KavrioProperty_EnumItem::image);
}

void TreeItemWidgetItem::onEnumMatchEventChange()
{
    if (!widget || updating || !enumMatchEventEdit)
        return;
    if (KavrioProperty_EnumItem* picked = pickedEnumEntry()) {
        picked->matchEvent = enumMatchEventEdit->text();
        // Every entry registers again, not only the changed one. The
        // receivers of each change may reach back into the owner, so the
        // entries are read once, before the first call.
        QVector<QPair<quint64, QString>> matchEvents;
        for (const KavrioProperty_EnumItem* entry : owner->getEnum().getItems())
            matchEvents.append(qMakePair(quint64(entry->data), entry->matchEvent));
        const QPointer<TreeItemWidgetItem> self(this);
        owner->unsetMatchEvents();
        for (const auto& matchEvent : qAsConst(matchEvents)) {
            if (!self)
                return;
            owner->setMatchEvent(matchEvent.first, matchEvent.second);
        }
        if (!self)
            return;
    }
    afterEnumChange();
}
