#ifndef TREEITEMWIDGETITEM_H
#define TREEITEMWIDGETITEM_H

#include "qvkavrio_export.h"

#include <QObject>
#include <QPointer>
#include <QString>

class AbstractTreeItem;
class KavrioProperty;
class KavrioProperty_EnumItem;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class QWidget;
class TextEditKeyFilter;

// One row of a property editor: the label and the editor of one property of
// the owner, with a widget chosen by the property's input type (line edit,
// combo box, check box, custom-settings button, multi-line text, signal
// selection, or the enumeration group box of the property "enum"). The row
// shows the owner's value, colours typed text by the property's validator
// and writes what the user enters back through the owner; it never writes
// while it shows a value.
class QVKAVRIO_EXPORT TreeItemWidgetItem : public QObject
{
    Q_OBJECT

public:
    // Builds the row's widgets as children of parentWidget and shows the
    // owner's value. A property whose input type has no row kind gets no
    // widgets (getEditor() is null) and is left out of the form.
    TreeItemWidgetItem(AbstractTreeItem* owner, KavrioProperty* property, QWidget* parentWidget);
    // Schedules the row's widgets for deletion.
    ~TreeItemWidgetItem() override;

    // Shows the owner's current value.
    void refresh();
    // Commits the multi-line text when the user changed it; the row's key
    // filter calls it on Return.
    void commitTextEdit();

    // The name label; null for a custom-settings button.
    QLabel* getLabel() const;
    // The row's widget: the editor itself, the container of a signal
    // selection or the group box of the enumeration.
    QWidget* getEditor() const;
    KavrioProperty* getProperty() const { return property; }
    QLineEdit* getSelectionEdit() const;
    QCheckBox* getEnumCheckBox() const;
    QComboBox* getEnumCombo() const;
    QLineEdit* getEnumDataEdit() const;
    QLineEdit* getEnumValueEdit() const;
    QLineEdit* getEnumTitleEdit() const;
    QLineEdit* getEnumImageEdit() const;
    QLineEdit* getEnumMatchEventEdit() const;

signals:
    // The user asks for a signal to be chosen for the property.
    void sigSelectSignal(AbstractTreeItem* item, KavrioProperty* property);

public slots:
    void onLineEditEditingFinished();
    void onLineEditTextEdited();
    void onCheckBoxClicked(bool clicked);
    void onComboCurrentTextChanged(QString text);
    void onEnumCheckBoxClicked(bool clicked);
    void onEnumComboCurrentIndexChanged(int index);
    void onEnumDataChange();
    void onEnumValueChange();
    void onEnumTitleChange();
    void onEnumImageChange();
    void onEnumMatchEventChange();
    void onCustomSettings();
    void onSignalSelectionSet();
    void onSignalSelectionEditingFinished();
    void onSignalSelectionTextEdited();
    void onSignalSelectionClear();

private:
    void buildLineEdit(QWidget* parentWidget);
    void buildComboBox(QWidget* parentWidget);
    void buildCheckBox(QWidget* parentWidget);
    void buildEnumeration(QWidget* parentWidget);
    void buildPushButton(QWidget* parentWidget);
    void buildTextEdit(QWidget* parentWidget);
    void buildSignalSelection(QWidget* parentWidget);

    bool isEnumeration() const;
    void refreshEnumeration();
    // Lists the owner's entries in the combo box unless it lists them
    // already, keeping the entry picked.
    void fillEnumCombo();
    // The entry picked in the combo box, or null.
    KavrioProperty_EnumItem* pickedEnumEntry() const;
    void selectEnumEntry(unsigned long long data);
    // Sets one text field of the picked entry, refreshes the editor and
    // tells the owner.
    void changeEnumText(QLineEdit* edit, QString KavrioProperty_EnumItem::*field);
    // Refreshes the owner's editor (this row alone when it is not in the
    // owner's open editor); false when the row went meanwhile.
    bool refreshEditor();
    // Refreshes the editor and tells the owner that its properties changed;
    // false when the row went with the editor meanwhile.
    bool afterEnumChange();

    // True when the property has no validator or the validator takes the
    // text as it is (an intermediate text is not taken).
    bool isAcceptable(const QString& text) const;
    // The text a one-line editor shows for the owner's value.
    QString storedText() const;
    // Validates while the user types: green when acceptable, red otherwise.
    void colourTypedText(QLineEdit* edit);
    // Commits the text of a one-line editor when it is acceptable and not
    // the one the stored value shows (passing through a field alters
    // nothing), shows the stored value again otherwise and marks the field
    // finished.
    void finishLineEdit(QLineEdit* edit, bool decode);
    // Stores a value through the owner; false when the row went with the
    // editor meanwhile (the owner closed its editor or was deleted).
    bool commit(const QVariant& value);

    KavrioProperty* property;
    AbstractTreeItem* owner;
    // Widgets are guarded: a container that took the editor may delete them
    // before the row.
    QPointer<QWidget> widget;
    QPointer<QLabel> label;
    QPointer<QLineEdit> lineEdit;
    QPointer<QComboBox> comboBox;
    QPointer<QCheckBox> checkBox;
    QPointer<QTextEdit> textEdit;
    QPointer<QCheckBox> enumCheckBox;
    QPointer<QComboBox> enumCombo;
    QPointer<QLineEdit> enumDataEdit;
    QPointer<QLineEdit> enumValueEdit;
    QPointer<QLineEdit> enumTitleEdit;
    QPointer<QLineEdit> enumImageEdit;
    QPointer<QLineEdit> enumMatchEventEdit;
    QPointer<QLineEdit> selectionEdit;
    // Child of the row: goes with it.
    TextEditKeyFilter* keyFilter = nullptr;
    // Set while the row writes into its widgets: every edit slot returns at
    // once, so showing a value never writes it back.
    bool updating = false;
};

#endif // TREEITEMWIDGETITEM_H
