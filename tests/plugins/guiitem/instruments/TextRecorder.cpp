/*
 * Records text by giving QPainter an engine whose other drawing calls do nothing. Each text item
 * adds one entry to texts and one to positions, so equal indexes belong together. The metrics
 * describe a 96 dpi device with a pixel ratio of 1.
 */
#include "TextRecorder.h"

#include <QPainter>

class TextRecorder::Engine : public QPaintEngine
{
public:
    explicit Engine(TextRecorder* device)
        : QPaintEngine(QPaintEngine::AllFeatures), device(device)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& point, const QTextItem& item) override
    {
        device->texts.append(item.text());
        // The point comes in the painter's coordinates: under a translation by (10, 5), a text at
        // (3, 20) is kept as (13, 25).
        device->positions.append(painter()->transform().map(point));
    }
    Type type() const override { return QPaintEngine::User; }

private:
    TextRecorder* device;
};

TextRecorder::TextRecorder(int width, int height)
    : engine(std::make_unique<Engine>(this)), width(width), height(height)
{
}

// Defaulted here because unique_ptr needs the complete Engine type to delete it.
TextRecorder::~TextRecorder() = default;

QPaintEngine* TextRecorder::paintEngine() const
{
    return engine.get();
}

int TextRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return width;
    case PdmHeight:
        return height;
    case PdmWidthMM:
        // Pixels to millimetres at 96 dpi and 25.4 mm to the inch: a width of 400 gives 105, the
        // fraction dropped.
        return width * 254 / 960;
    case PdmHeightMM:
        return height * 254 / 960;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}
