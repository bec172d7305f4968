#ifndef PGUIITEM_PUSHBUTTON_WIDGET_H
#define PGUIITEM_PUSHBUTTON_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

#include <QString>

class QPushButton;

// One button on the panel. A click runs the item's on-click actions and
// writes to the output signal: the click value ("var=" of "on-click") for a
// plain button, 1 or 0 for a checkable one. A checkable button also follows
// its input signal (non-zero checks it) and shows the title while checked,
// "title-off" (when set) while unchecked. The button may carry an image.
//
// Received states are kept and put on the button at most once per screen
// frame (the base's refresh), so a signal written thousands of times a
// second repaints it at screen rate, ending on the newest state.
class PGuiItem_PushButton_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_PushButton_Widget(PluginInterface_GuiItem* plugin);

    // Enabled state, and the title as the button's text whatever its state.
    void reload() override;
    // "image" (loaded when set), "checkable" (any text but "", "0" and
    // "false" in any case is true) and "title-off" are this item's own.
    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // A relative "image" is loaded again below the new folder.
    void setBasePath(QString path, bool flag) override;
    // "true" while the button is checked (the newest state received, also
    // before it reached the screen), else "false".
    QString getValue() override;
    // Every signal but devices and groups.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }

    // Values set a checkable button's state; a plain button ignores them, and
    // byte arrays change nothing.
    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveDefault(quint64 value) override;
    void receiveDefault(qint64 value) override;
    void receiveDefault(float value) override;

    // The "image" property as it was set, not resolved.
    QString getImagePath() const { return imagePath; }

public slots:
    // The user clicked: clicked() first (the on-click actions), then the
    // write to data-out.
    void onClick();

protected:
    void refreshDisplay() override;

private:
    // Keeps a received state for the next refresh (checkable buttons only).
    void setButtonState(Signal_PortIn* port, bool on);
    void setImage(const QString& path);
    // Puts the image "image" names on the button, or an empty icon.
    void loadImage();
    // The text for a state: the title, or "title-off" while off when set.
    QString textFor(bool on) const;

    QPushButton* pushButton = nullptr;
    QString imagePath;
    QString titleOff;
    // A received state waiting for the refresh.
    bool pendingState = false;
    bool statePending = false;
};

#endif // PGUIITEM_PUSHBUTTON_WIDGET_H
