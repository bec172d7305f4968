#ifndef TEXTRECORDER_H
#define TEXTRECORDER_H

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QStringList>

#include <memory>

// A paint device that keeps the texts painted on it, in order, with where
// they went, and draws nothing else: what a legend says, read without
// reading pixels.
class TextRecorder : public QPaintDevice
{
public:
    TextRecorder(int width, int height);
    ~TextRecorder() override;

    QPaintEngine* paintEngine() const override;

    QStringList texts;
    QList<QPointF> positions;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> engine;
    int width;
    int height;
};

#endif // TEXTRECORDER_H
