#ifndef ABOUTDIALOG_H
#define ABOUTDIALOG_H

#include <QDialog>

class AboutDialogForm;

// Help > About: the product name, its version and where its licence lies.
// The window makes it once and shows it again on every call; closing it
// only hides it.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent);
    ~AboutDialog() override;

    // Fills the version row; the row reads "Version" until the first call.
    void setVersionText(const QString& text);

private:
    AboutDialogForm* ui;
};

#endif // ABOUTDIALOG_H
