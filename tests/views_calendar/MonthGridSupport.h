#pragma once
// Shared by the month-grid tests: a real document on copies of the blank data
// files (its holiday table answers the day texts), the clock at
// 2025-01-15 10:00, an owner window that records what the grid tells it, and
// pixel helpers.
#include <cmath>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "../data/DocTestSupport.h"
#include "../ui/UiTestSupport.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/MessageTarget.h"
#include "support/FakeClockScope.h"
#include "ui/DocServicesImpl.h"
#include "ui/ItemData.h"
#include "views/calendar/MonthGridNotify.h"
#include "views/calendar/MonthGridOwner.h"
#include "views/calendar/WMDateCtrl.h"

namespace gridtest {

inline COleDateTime Day(int y, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return COleDateTime(y, m, d, h, mi, s);
}

// The view that holds the grid: records every message (uitest's recording
// window) and keeps a copy of what the grid's pointer arguments pointed at
// during the call.
class COwner : public uitest::CRecordingWidget, public IMonthGridOwner
{
public:
    QList<MonthGridNotify> notifies;  // UM_MONTHGRID_OPEN and UM_MONTHGRID_ITEMCLICK, in order
    QList<QByteArray> payloads;       // UM_DROP_ITEM, in order
    int mask = MONTHVIEW_ALL;
    BOOL google = TRUE;

    void Clear()
    {
        messages.clear();
        notifies.clear();
        payloads.clear();
    }

    int GetMonthViewKindMask() const override { return mask; }
    BOOL CanAddGoogleSchedule() const override { return google; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if ((msg == UM_MONTHGRID_OPEN || msg == UM_MONTHGRID_ITEMCLICK) && lParam)
            notifies.append(*reinterpret_cast<const MonthGridNotify*>(lParam));
        if (msg == UM_DROP_ITEM && wParam)
            payloads.append(*reinterpret_cast<const QByteArray*>(wParam));
        return CRecordingWidget::OnMessage(msg, wParam, lParam);
    }
};

// A document on fresh template copies with the widget services installed.
class CDocScope
{
public:
    CDocScope()
    {
        const QString data = doctest::CopyTemplate("KVEData.vdb", m_dir.path());
        const QString file = doctest::CopyTemplate("KVEFile.vdb", m_dir.path());
        EXPECT_FALSE(data.isEmpty());
        m_doc = std::make_unique<CTrellaneDoc>(data, file);
        IDocServices::Install(&m_services);
    }
    ~CDocScope()
    {
        IDocServices::Install(nullptr);
        m_doc.reset();
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CTrellaneDoc> m_doc;
    CDocServicesImpl m_services;
};

// The size of the grid in a 900 x 700 month view.
inline constexpr int kGridWidth = 900 - 28;
inline constexpr int kGridHeight = 700 - 115;

// An owner window with a grid filling it, on the probe atlas, today
// 2025-01-15 10:00.
class GridFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = std::make_unique<COwner>();
        owner->resize(kGridWidth, kGridHeight);
        grid = new CWMDateCtrl(owner.get(), IDC_MONTH_GRID);
        grid->setGeometry(0, 0, kGridWidth, kGridHeight);
        grid->SetDropEnabled(true);
        owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
    }
    void TearDown() override
    {
        owner.reset();
    }

    // Shows the month of date with the given first weekday.
    void ShowMonth(int y, int m, int firstWeekday = 1)
    {
        grid->SetFirstWeekday(firstWeekday);
        grid->SetDate(Day(y, m, 15));
        grid->LayoutCells();
    }

    QImage Shot() { return grid->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QPoint CellPoint(int index, int dx = 40, int dy = 40) const
    {
        return grid->FindCell(index)->GetCellRect().topLeft() + QPoint(dx, dy);
    }

    testsupport::CFakeClockScope clock{Day(2025, 1, 15, 10, 0, 0)};
    uitest::ScopedSkin skin{uitest::ProbeAtlas()};
    std::unique_ptr<COwner> owner;
    CWMDateCtrl* grid = nullptr;
};

// Whether a pixel within tolerance (sum of channel differences) of colour
// lies in rect. Small Hangul strokes rarely cover a whole pixel, so text
// colours are matched loosely.
inline bool HasColour(const QImage& image, const QRect& rect, QRgb colour, int tolerance = 45)
{
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int d = qAbs(qRed(p) - qRed(colour)) + qAbs(qGreen(p) - qGreen(colour)) +
                          qAbs(qBlue(p) - qBlue(colour));
            if (d <= tolerance)
                return true;
        }
    }
    return false;
}

inline QRgb Rgb(COLORREF c)
{
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

// The contrast ratio of two colours as WCAG 2 defines it: 1 (none) to 21.
inline double ContrastRatio(COLORREF a, COLORREF b)
{
    auto luminance = [](COLORREF c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(RedOf(c)) + 0.7152 * channel(GreenOf(c)) + 0.0722 * channel(BlueOf(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace gridtest
