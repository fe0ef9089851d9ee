#pragma once
// The import's items read from files the user exported from Outlook:
// calendar, tasks and notes from iCalendar (.ics) files, contacts from vCard
// (.vcf) files. A chosen folder stands for every such file directly inside
// it. Files are read in name order and items in file order; every walk
// reads its files afresh and never writes to them.
#include <QStringList>

#include "exchange/OutlookItemSource.h"
#include "platform/OleDateTime.h"

class COutlookFileSource : public IOutlookItemSource
{
public:
    // Largest file read.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    // paths: the chosen files and folders. importStart stands in for
    // creation and change times a file lacks.
    COutlookFileSource(const QStringList& paths, const COleDateTime& importStart);

    // The calendar, task and note folders exist when an .ics file was
    // chosen, the contact folder when a .vcf file was.
    std::unique_ptr<IOutlookFolder> GetDefaultFolder(int folder) override;
    // Files are never in use elsewhere.
    bool IsBusy() const override { return false; }
    void RequestClose() override {}

    // The files of each kind, in reading order.
    const QStringList& CalendarFiles() const { return m_icsFiles; }
    const QStringList& ContactFiles() const { return m_vcfFiles; }

private:
    QStringList m_icsFiles;
    QStringList m_vcfFiles;
    COleDateTime m_importStart;
};
