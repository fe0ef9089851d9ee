#pragma once
// The four table reports: priority tasks, schedules, daily records and the
// mission statement. They differ in title, columns, header strip and the
// narrowest line that is still laid out on pages.
#include "print/QDPrint.h"

class CQDPrintListReport : public CQDPrint
{
public:
    void PrintTitle(QPainter& painter, CPrintInfo& info) override;
    void PrintHeaderImage(QPainter& painter, CPrintInfo& info) override;
    void CalcPageCount(CPrintInfo& info) override;

    int GetReportType() const { return m_type; }

protected:
    struct Layout {
        int type;
        int titleId;
        QString singleDateForm;
        std::vector<Column> fixed;
        int minChars;  // lines narrower than this are not laid out on pages
        int stripWidth, stripX, stripY;
        const char* lettering;  // what the header strip shows
    };
    explicit CQDPrintListReport(const Layout& layout);

private:
    Layout m_layout;
    int m_type;
};

class CQDPrintPrimaryTask : public CQDPrintListReport
{
public:
    CQDPrintPrimaryTask();
};

class CQDPrintSchedule : public CQDPrintListReport
{
public:
    CQDPrintSchedule();
};

class CQDPrintHistory : public CQDPrintListReport
{
public:
    CQDPrintHistory();
};

class CQDPrintMission : public CQDPrintListReport
{
public:
    CQDPrintMission();
};
