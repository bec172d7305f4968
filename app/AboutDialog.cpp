/*
 * Builds the about box's widgets in code and lets the version be filled in later. The constructor
 * creates the form object, which makes and lays out the widgets and sets their first texts; the
 * constructor then puts its own title and object name over the form's. The widgets belong to the
 * dialog through Qt's parent links, while the form object only holds pointers to them, so
 * setVersionText() can reach its label from construction until the destructor.
 */
#include "AboutDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

// The widgets of the dialog's form, by the object names its style sheet
// rules know them by.
class AboutDialogForm
{
public:
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label_5 = nullptr;
    QGroupBox* groupBox = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* label_6 = nullptr;
    QLabel* label_8 = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* lVersion = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

void AboutDialogForm::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("AboutDialog"));
    dialog->resize(400, 300);

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    label_5 = new QLabel(dialog);
    label_5->setObjectName(QStringLiteral("label_5"));
    label_5->setPixmap(QPixmap(QStringLiteral(":/images/logo-desktop-en.png")));
    verticalLayout->addWidget(label_5);

    groupBox = new QGroupBox(dialog);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    verticalLayout_2 = new QVBoxLayout(groupBox);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    label_6 = new QLabel(groupBox);
    label_6->setObjectName(QStringLiteral("label_6"));
    verticalLayout_2->addWidget(label_6);
    label_8 = new QLabel(groupBox);
    label_8->setObjectName(QStringLiteral("label_8"));
    verticalLayout_2->addWidget(label_8);

    // Made without a parent: addLayout() below hands it to verticalLayout_2. Row 0 pairs label_4
    // with lVersion, row 1 pairs label_3 with label.
    formLayout = new QFormLayout();
    formLayout->setObjectName(QStringLiteral("formLayout"));
    label_4 = new QLabel(groupBox);
    label_4->setObjectName(QStringLiteral("label_4"));
    formLayout->setWidget(0, QFormLayout::LabelRole, label_4);
    lVersion = new QLabel(groupBox);
    lVersion->setObjectName(QStringLiteral("lVersion"));
    formLayout->setWidget(0, QFormLayout::FieldRole, lVersion);
    label_3 = new QLabel(groupBox);
    label_3->setObjectName(QStringLiteral("label_3"));
    formLayout->setWidget(1, QFormLayout::LabelRole, label_3);
    label = new QLabel(groupBox);
    label->setObjectName(QStringLiteral("label"));
    formLayout->setWidget(1, QFormLayout::FieldRole, label);
    verticalLayout_2->addLayout(formLayout);
    verticalLayout->addWidget(groupBox);

    // Takes up the spare height, so the button row stays at the bottom when the dialog grows.
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Close);
    verticalLayout->addWidget(buttonBox);

    // Has to come after the widgets are made, as it goes through their pointers.
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    // The Close button has the reject role, so a click arrives here as rejected().
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

// Running this again puts "Version" back into lVersion and "Dialog" into the title, so the real
// version and title have to be set after it.
void AboutDialogForm::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("AboutDialog", "Dialog"));
    label_5->setText(QString());
    groupBox->setTitle(QString());
    label_6->setText(QCoreApplication::translate("AboutDialog", "Kavrio"));
    label_8->setText(QCoreApplication::translate("AboutDialog", "Workbench for embedded targets"));
    label_4->setText(QCoreApplication::translate("AboutDialog", "Version"));
    lVersion->setText(QCoreApplication::translate("AboutDialog", "Version"));
    label_3->setText(QCoreApplication::translate("AboutDialog", "License"));
    label->setText(QCoreApplication::translate("AboutDialog", "See License.txt"));
}

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new AboutDialogForm)
{
    ui->setupUi(this);
    setWindowTitle(tr("About Kavrio"));
    // Replaces the "AboutDialog" that setupUi() gave the still unnamed dialog; style sheet rules
    // that select by object name must use this one.
    setObjectName(QStringLiteral("__aboutDialog"));
}

AboutDialog::~AboutDialog()
{
    // Frees only the holder of the pointers; the widgets go afterwards, when the base class
    // destructors delete the dialog's children.
    delete ui;
}

void AboutDialog::setVersionText(const QString& text)
{
    ui->lVersion->setText(text);
}
