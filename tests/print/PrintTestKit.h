#pragma once
// What the print library's tests share: an environment that answers for the
// printer list, the print dialog (into a PDF at 600 dpi, A4, no margins),
// the setup dialog and the message box; a recording host behind the two
// callbacks; and readers of the PDFs it writes.
#include <QString>
#include <QStringList>

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "data/RecordPtrList.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "print/PrintEnvironment.h"
#include "print/QDPrintManager.h"
#include "support/FakeClockScope.h"

class CQDSelectPrintDataWnd;

namespace printtest {

class CScriptedEnvironment : public IPrintEnvironment
{
public:
    CScriptedEnvironment();
    ~CScriptedEnvironment() override;

    bool IsPrinterInstalled() override { return printers; }
    bool ExecPrintDialog(QPrinter& printer, QWidget* parent, int minPage, int maxPage, int& fromPage,
                         int& toPage) override;
    int ExecSetupDialog(CQDSelectPrintDataWnd& dialog) override;
    void ShowStringMessage(QWidget* /*parent*/, int id) override { messages.push_back(id); }
    bool CanCreatePreview() override { return previewAllowed; }

    bool printers = true;
    bool previewAllowed = true;
    QString pdfPath;
    // The print dialog's answer: 0 takes the offered minimum or maximum.
    int answerFrom = 0;
    int answerTo = 0;
    // Drives the setup dialog (shown, not executed) and returns its result;
    // none cancels.
    std::function<int(CQDSelectPrintDataWnd&)> setupScript;
    std::vector<int> messages;
    std::vector<std::pair<int, int>> offeredRanges;
};

// Clicks a radio button on its mark (a click beside a short label misses).
void ClickRadio(QWidget* radio);
// Clicks the kind radio (0-4) and then the print (or preview) button of a
// shown setup dialog; returns the dialog's result.
int ChooseAndRun(CQDSelectPrintDataWnd& dialog, int kind, bool preview, int range = -1);

// The recording host: rows per report type, schedules and masks for the
// by-type callback, and what the callbacks were asked.
struct HostCall {
    int type;
    long startDay;
    long endDay;
    bool all;
    QString group;
};
struct RecordingHost {
    int columns = 0;
    QStringList cells;
    QStringList groups;
    CRecordPtrList schedules;
    CRecordPtrList masks;
    bool answerMasks = true;
    std::vector<HostCall> calls;
};
RecordingHost& Host();
void ResetHost();
int RowsCallback(int type, long startDay, long endDay, int* columns, QStringList* cells, BOOL all, QString* group);
int ByTypeCallback(int type, void** list, COleDateTime start, COleDateTime end);

// A manager wired to the recording host, a scripted environment and a host
// window, at the fake time 2025-03-07 14:05 unless a test says otherwise.
class CPrintTest : public ::testing::Test
{
protected:
    explicit CPrintTest(const COleDateTime& now = COleDateTime(2025, 3, 7, 14, 5, 0)) : clock(now) {}
    void SetUp() override;
    void TearDown() override;

    testsupport::CFakeClockScope clock;
    CScriptedEnvironment env;
    CQDPrintManager manager;
    QWidget host;
};

// pdfinfo's "Pages:" and "Page size:" (points); pdftotext -layout without
// blanks (Collapse), as texts are compared.
int PdfPages(const QString& path);
QSizeF PdfPageSize(const QString& path);
QString PdfText(const QString& path, int firstPage = 0, int lastPage = 0);
QString Collapse(const QString& text);
// pdftotext's reading order with its blanks: every run of white space
// becomes one blank; other characters stay as read (a blank read back as a
// control code stays visible).
QString PdfPlainText(const QString& path);
// A file name in the test's private folder.
QString TempPdf(const QString& name);
// Renders page of the PDF into TRELLANE_SHOTS (when set) for a person to
// look at.
void ShotPdf(const QString& path, int page, const QString& name);

} // namespace printtest
