/*
 * Gives the four table reports their layouts and the title, header-strip and pagination steps they
 * share. Each subclass only passes a Layout to CQDPrintListReport, and the three overrides read
 * from the stored copy of it.
 */
#include "print/QDPrintReports.h"

#include "platform/StringTable.h"

namespace {

constexpr int kContentCaption = 10396;

} // namespace

CQDPrintListReport::CQDPrintListReport(const Layout& layout) : m_layout(layout), m_type(layout.type)
{
    Title = StringTableText(layout.titleId);
}

void CQDPrintListReport::PrintTitle(QPainter& painter, CPrintInfo&)
{
    // Every list report passes the same content caption id.
    PrintListTitle(painter, m_layout.fixed, kContentCaption, m_layout.singleDateForm);
}

void CQDPrintListReport::PrintHeaderImage(QPainter& painter, CPrintInfo& info)
{
    DrawHeaderImage(painter, info, m_layout.stripWidth, m_layout.stripX, m_layout.stripY,
                    QString::fromUtf8(m_layout.lettering));
}

void CQDPrintListReport::CalcPageCount(CPrintInfo& info)
{
    PaginateRows(info, m_layout.fixed, m_layout.minChars);
}

// Fields in order: type 5000, title string 2018, single-date form "%s", four columns, minimum 49,
// strip 250 wide at (518, 0), then the lettering.
CQDPrintPrimaryTask::CQDPrintPrimaryTask()
    : CQDPrintListReport({5000, 2018, QStringLiteral("%s"), {{2014, 14}, {10397, 10}, {10398, 10}, {10399, 10}}, 49,
                          250, 518, 0, "우선업무"})
{
}

CQDPrintSchedule::CQDPrintSchedule()
    : CQDPrintListReport({5010, 2019, QStringLiteral("%s"), {{10400, 19}, {10401, 19}, {10399, 10}}, 49, 243, 768, 0, "예정일정"})
{
}

CQDPrintHistory::CQDPrintHistory()
    : CQDPrintListReport({5020, 2020, QStringLiteral(": %s"), {{10402, 14}}, 15, 415, 315, 240, "기록사항"})
{
}

// A minimum of 0 means no line is too narrow to be laid out, and the mission report has a single
// column.
CQDPrintMission::CQDPrintMission()
    : CQDPrintListReport({5060, 2021, QStringLiteral("%s"), {{2014, 14}}, 0, 315, 0, 240, "사명서"})
{
}
