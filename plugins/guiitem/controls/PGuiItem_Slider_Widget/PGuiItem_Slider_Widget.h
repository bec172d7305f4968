#ifndef PGUIITEM_SLIDER_WIDGET_H
#define PGUIITEM_SLIDER_WIDGET_H

#include "PGuiItem_Doc.h"
#include "Plugin_GuiItem_Widget.h"

class QLabel;
class QSlider;

// Shows a numeric signal as the handle of a slider and writes the positions
// the user drags, clicks or keys to the output signal. Beside the slider it
// shows the title, the unit and the two ends of its range. The range is the
// user's "min".."max" cut to the signal's own range, whichever of the two is
// valid, else 0..1.
//
// A slider position is the signal value itself: integers pass exactly both
// ways. Values beyond the slider's int span saturate at its ends, and a NaN
// leaves the handle where it is. Received values only move the handle; they
// are put on screen at most once per screen frame, the newest one winning.
class PGuiItem_Slider_Widget : public Plugin_GuiItem_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_Slider_Widget(PluginInterface_GuiItem* plugin);

    // Title, unit and enabled state, then the range from the bound signal
    // (input first, else output); without a signal the range stays.
    void reload() override;
    QVariant setKavrioProperty(QString name, QVariant value) override;
    // "min" and "max" as floats; "layout" from the slider's orientation.
    QVariant getKavrioProperty(QString name) const override;
    // "vertical" stands the slider upright, ticks left; anything else lays
    // it flat, ticks below.
    void setLayoutDirection(QString direction) override;
    // The handle position, six significant digits.
    QString getValue() override;
    // Bits, bit fields, floats and every integer type.
    bool acceptsDataItem(DataItem* signal) override;
    AbstractTreeItem* createInstance() override;
    QString getDocPath() const override { return PGuiItem_Doc::folder(getObjectType()); }
    // A bound item (moved, copied, bound by a drop) shows its signal's
    // current value at once.
    bool receiptOnlyShows() const override { return true; }

    void receiveValue(Signal_PortIn* port, quint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, qint64 value, bool direct) override;
    void receiveValue(Signal_PortIn* port, float value, bool direct) override;
    void receiveDefault(quint64 value) override;
    void receiveDefault(qint64 value) override;
    void receiveDefault(float value) override;

    // The user's ends; setting one applies the range again.
    void setMin(float value);
    void setMax(float value);
    float getMin() const { return min; }
    float getMax() const { return max; }

public slots:
    // With tracking off a drag moves the position only: each step is sent
    // as it comes, and the value the slider takes on release once more.
    void onSliderPressed();
    void onSliderMoved(int value);
    // A press and release without a move sends the current value once.
    void onSliderReleased();
    // Key, page and wheel steps, and the end of a drag.
    void onValueChanged(int value);

protected:
    // Steps of the user's keys, wheel and presses count from the handle.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Puts the newest received position on the handle.
    void refreshDisplay() override;

private:
    // Asks for the handle to move to the position at the next refresh.
    void showPosition(int position);
    void send(int position);
    void applyRange();
    // A received value moves only the handle; QSlider counts its steps from
    // its own value. Before the user acts the value quietly becomes the
    // handle's position, so that a step goes from what is shown.
    void takeShownPosition();

    QSlider* slider = nullptr;
    QLabel* minLabel = nullptr;
    QLabel* maxLabel = nullptr;
    // The user's ends of the range ("min", "max").
    float min = 0.0f;
    float max = 0.0f;
    // The current press has sent a drag step.
    bool moved = false;
    // A received position that waits for the next refresh.
    bool positionWaiting = false;
    int waitingPosition = 0;
};

#endif // PGUIITEM_SLIDER_WIDGET_H
