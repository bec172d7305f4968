#ifndef COMUIDEFAULT_H
#define COMUIDEFAULT_H

#include "ComUi.h"
#include "qvkavrio_export.h"

#include <memory>

class QDialogButtonBox;
class QScrollArea;
class QShowEvent;
class QVBoxLayout;

// The set-up dialog every interface uses: the port's property editor in a
// scroll area, with a Close button.
class QVKAVRIO_EXPORT ComUiDefault : public ComUi
{
    Q_OBJECT

public:
    explicit ComUiDefault(QWidget* parent);
    ~ComUiDefault() override;

    // Closes the editor of the port shown so far and shows the new port's.
    void setPort(Plugin_Com_Port* port) override;
    void refresh() override;

    Plugin_Com_Port* getPort() const { return port; }
    QScrollArea* getScrollArea() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The widgets of the form; Qt's parent links own them.
    struct Form
    {
        QVBoxLayout* verticalLayout = nullptr;
        QScrollArea* scrollArea = nullptr;
        QWidget* scrollAreaWidgetContents = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };

    void setupForm();

    std::unique_ptr<Form> form;
    Plugin_Com_Port* port = nullptr;
    bool alive = false;
};

#endif // COMUIDEFAULT_H
