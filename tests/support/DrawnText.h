#pragma once
// The texts a widget draws, in drawing order, with where each run starts:
// render the widget into this device and read what was drawn, elisions and
// cut words included, without comparing pixels.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

struct DrawnRun
{
    QString text;
    QPointF at; // baseline start, in the rendered widget's coordinates
};

class CDrawnTextDevice : public QPaintDevice
{
public:
    explicit CDrawnTextDevice(QSize size) : m_size(size), m_engine(std::make_unique<Engine>(this)) {}

    // Renders the widget (and its children) and returns what it drew.
    static std::vector<DrawnRun> Of(QWidget* widget)
    {
        CDrawnTextDevice device(widget->size());
        widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
        return device.m_runs;
    }
    // What a drawing function draws on a painter of the given size.
    static std::vector<DrawnRun> Of(QSize size, const std::function<void(QPainter&)>& draw)
    {
        CDrawnTextDevice device(size);
        QPainter painter(&device);
        draw(painter);
        painter.end();
        return device.m_runs;
    }
    static QStringList TextsOf(QWidget* widget) { return Lines(Of(widget)); }
    static QStringList TextsOf(QSize size, const std::function<void(QPainter&)>& draw)
    {
        return Lines(Of(size, draw));
    }

    // One text per drawn line: the runs Qt splits a line into (by script
    // or font) are joined while they follow on the same baseline.
    static QStringList Lines(const std::vector<DrawnRun>& runs)
    {
        QStringList texts;
        qreal baseline = -1e9;
        for (const DrawnRun& run : runs) {
            if (!texts.isEmpty() && qAbs(run.at.y() - baseline) < 0.5)
                texts.last() += run.text;
            else
                texts.append(run.text);
            baseline = run.at.y();
        }
        return texts;
    }

    QPaintEngine* paintEngine() const override { return m_engine.get(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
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
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(CDrawnTextDevice* device) : QPaintEngine(AllFeatures), m_device(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            m_device->m_runs.push_back({item.text(), m_transform.map(p)});
        }
        Type type() const override { return User; }

    private:
        CDrawnTextDevice* m_device;
        QTransform m_transform;
    };

    QSize m_size;
    std::unique_ptr<Engine> m_engine;
    std::vector<DrawnRun> m_runs;
};

} // namespace testsupport
