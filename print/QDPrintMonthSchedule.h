#pragma once
// The month report: one page per month from the period start's month to the
// period end's, each a six-week grid like the month view with the schedules
// of each day in its cell. Repeating schedules are expanded by the month
// view's stepper, with the exception rows the host handed over, so a deleted
// or moved occurrence is hidden exactly as on screen.
#include <memory>
#include <vector>

#include "data/Mask.h"
#include "data/MaskSource.h"
#include "data/RepeatView.h"
#include "data/Schedule.h"
#include "print/PrintMonthGrid.h"
#include "print/QDPrint.h"

// Exception rows held in memory: the copies of the host's Mask records.
class CMemoryMaskSource final : public CMaskSource
{
public:
    void Add(const CMask& mask) { m_masks.push_back(mask); }
    void Clear() { m_masks.clear(); }
    size_t Count() const { return m_masks.size(); }
    void LoadMasks(const CBaseData& record, std::vector<MaskSpan>& out) const override;

private:
    std::vector<CMask> m_masks;
};

class CQDPrintMonthSchedule : public CQDPrint, private CRepeatView
{
public:
    CQDPrintMonthSchedule();
    ~CQDPrintMonthSchedule() override;

    // Takes a copy of the schedule, its line breaks turned into blanks.
    void AddSchedule(const CSchedule& schedule);
    CMemoryMaskSource& Masks() { return m_masks; }
    size_t ScheduleCount() const { return m_schedules.size(); }

    void PrintTitle(QPainter& painter, CPrintInfo& info) override;
    void PrintHeaderImage(QPainter& painter, CPrintInfo& info) override;
    void PrintBody(QPainter& painter, CPrintInfo& info) override;
    void PrintCalendarBody(QPainter& painter, CPrintInfo& info) override;
    void CalcPageCount(CPrintInfo& info) override;
    void EndPrinting() override;
    void RemoveAllItems() override;

    // Sets the grid to page's month and fills it with the entries of that
    // month (without drawing); for tests and the body.
    void FillMonth(int page);
    qdprint::CWMDateCtrl& Grid() { return m_grid; }

    // The month title strip (year digits, 년, month digits, 월) from image
    // 2005's glyphs; null when the image cannot be read.
    static QImage MakeMonthTitleStrip(int year, int month);
    static int MonthTitleStripWidth(int year, int month);

    static constexpr int kHeaderStripWidth = 210;

private:
    // CRepeatView, for the stepper.
    int GetViewKind() const override { return REPEATVIEW_MONTH; }
    BOOL IsRecordInRange(const CBaseData* record) const override;
    COleDateTime GetVisibleStart() const override;
    COleDateTime GetVisibleEnd() const override;
    void GetGridRange(COleDateTime& first, COleDateTime& last) const override;
    void AddOccurrence(const COleDateTime& occStart, const COleDateTime& occEnd, const COleDateTime& rangeStart,
                       const COleDateTime& rangeEnd, CBaseData* record) override;

    COleDateTime PageMonth(int page) const;
    void Place(const COleDateTime& start, const COleDateTime& end, const CSchedule& schedule);
    QRect GridRect(const CPrintInfo& info) const;

    std::vector<std::unique_ptr<CSchedule>> m_schedules;
    CMemoryMaskSource m_masks;
    qdprint::CWMDateCtrl m_grid;
    COleDateTime m_monthFirst;
    COleDateTime m_monthLast;
    QImage m_titleStrip;
    int m_titleStripPage = 0;
    QFont m_gridFont;
};

// Whether a host schedule can be printed: valid times, an end not before
// the start and a known repeat kind.
bool IsPrintableSchedule(const CSchedule& schedule);
