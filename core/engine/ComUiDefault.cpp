/*
 * Shows a port's property editor inside a scroll area. The constructor builds the widgets and only
 * then lets setPort work. setPort closes the old editor, detaching its widget first if the area
 * holds it, and puts in a newly created one. Each show event reloads the values through refresh,
 * and the destructor closes the last editor while the area still exists.
 */
#include "ComUiDefault.h"

#include "AbstractTreeItem_PropertyEditor.h"
#include "Plugin_Com_Port.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

ComUiDefault::ComUiDefault(QWidget* parent)
    : ComUi(parent)
    , form(new Form)
{
    setupForm();
    alive = true;
}

ComUiDefault::~ComUiDefault()
{
    setPort(nullptr);
    // This frees only the struct of pointers; the base class destructor deletes the widgets as
    // children of the dialog.
    form.reset();
    alive = false;
}

void ComUiDefault::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ComUiDefault"));
    resize(636, 300);
    setModal(true);

    form->verticalLayout = new QVBoxLayout(this);
    form->verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    form->scrollArea = new QScrollArea(this);
    form->scrollArea->setObjectName(QStringLiteral("scrollArea"));
    form->scrollArea->setWidgetResizable(true);
    form->scrollAreaWidgetContents = new QWidget();
    form->scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    form->scrollAreaWidgetContents->setGeometry(QRect(0, 0, 615, 250));
    // The area takes ownership of this placeholder and deletes it once setPort puts in an editor's
    // widget.
    form->scrollArea->setWidget(form->scrollAreaWidgetContents);
    form->verticalLayout->addWidget(form->scrollArea);

    form->buttonBox = new QDialogButtonBox(this);
    form->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    form->buttonBox->setOrientation(Qt::Horizontal);
    form->buttonBox->setStandardButtons(QDialogButtonBox::Close);
    form->verticalLayout->addWidget(form->buttonBox);

    setWindowTitle(QCoreApplication::translate("ComUiDefault", "Communication interface setup"));
    connect(form->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // A Close button has the reject role, so a click on it arrives here and not at accepted.
    connect(form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QMetaObject::connectSlotsByName(this);
}

QScrollArea* ComUiDefault::getScrollArea() const
{
    return form ? form->scrollArea : nullptr;
}

void ComUiDefault::setPort(Plugin_Com_Port* newPort)
{
    if (!alive)
        return;
    if (port) {
        // The editor schedules its widget for deletion; the scroll area must
        // not delete it a second time.
        if (form->scrollArea->widget() == port->getPropertyEditor()->getWidget())
            form->scrollArea->takeWidget();
        port->getPropertyEditor()->close();
    }
    // Passing the port already shown still closes its editor and creates a new widget.
    port = newPort;
    if (port)
        form->scrollArea->setWidget(port->getPropertyEditor()->createWidget());
}

void ComUiDefault::refresh()
{
    if (port)
        port->refreshPropertyEditor();
}

void ComUiDefault::showEvent(QShowEvent* event)
{
    ComUi::showEvent(event);
    refresh();
}
