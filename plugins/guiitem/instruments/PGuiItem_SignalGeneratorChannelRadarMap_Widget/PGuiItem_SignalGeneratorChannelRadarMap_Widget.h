#ifndef PGUIITEM_SIGNALGENERATORCHANNELRADARMAP_WIDGET_H
#define PGUIITEM_SIGNALGENERATORCHANNELRADARMAP_WIDGET_H

#include "PGuiItem_SignalGeneratorChannelA_Widget.h"

#include <QByteArray>

// A test scene for the radar map: a set of random targets, created once and
// moved a little on every tick, sent as one radar-map packet into a char
// signal. The first three targets follow the wave parameters: one sweeps
// round, one swings in and out, one orbits as a triangle.
class PGuiItem_SignalGeneratorChannelRadarMap_Widget : public PGuiItem_SignalGeneratorChannelA_Widget
{
    Q_OBJECT

public:
    explicit PGuiItem_SignalGeneratorChannelRadarMap_Widget(PluginInterface_GuiItem* plugin);

    QVariant setKavrioProperty(QString name, QVariant value) override;
    QVariant getKavrioProperty(QString name) const override;
    // Char signals only: the packet is a byte array.
    bool acceptsDataItem(DataItem* signal) override;
    void generate(const QTime& tickTime) override;
    PGuiItem_SignalGeneratorChannelRadarMap_Widget* createInstance() override;

    // The packet of the last tick; empty until a tick creates the targets
    // and again after every write of target-count.
    const QByteArray& getPacket() const { return packet; }

private:
    // One record of the packet, unpacked.
    struct Target
    {
        float angle;
        float distance;
        quint8 orientation;
        quint8 red;
        quint8 green;
        quint8 blue;
        quint8 alpha;
        quint8 form;
        quint8 width;
        quint8 height;
    };
    static Target readTarget(const char* record);
    static void writeTarget(const Target& target, char* record);

    void createTargets();
    void moveTarget(int index, Target& target, float seconds) const;

    quint32 targetCount = 100;
    const float angleMin = 0.0f;
    const float angleMax = 360.0f;
    const float distanceMin = 0.0f;
    const float distanceMax = 100.0f;
    // The targets between ticks, moved in place.
    QByteArray packet;
};

#endif // PGUIITEM_SIGNALGENERATORCHANNELRADARMAP_WIDGET_H
