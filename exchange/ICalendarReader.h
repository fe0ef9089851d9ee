#pragma once
// Reads an exported iCalendar file (libical) into Outlook-shaped items:
// VEVENT series as appointments, VTODO as tasks, VJOURNAL as notes.
#include <QByteArray>
#include <QString>

#include <vector>

#include "exchange/OutlookItems.h"
#include "platform/OleDateTime.h"

class CICalendarReader
{
public:
    // importStart stands in for a creation or change time the file lacks.
    explicit CICalendarReader(const COleDateTime& importStart);

    // Appends the items of itemType (olAppointmentItem, olTaskItem or
    // olNoteItem) in file order. False, with ErrorText(), when the bytes are
    // not iCalendar or are shaped so that parsing them would not end well
    // (components nested too deep, an overlong line). A byte-order mark is
    // skipped. Events repeating more often than daily are skipped and
    // counted in one warning line per file. fileName names the file in log
    // lines and errors.
    bool Read(const QByteArray& bytes, int itemType, const QString& fileName, std::vector<OutlookItem>& out);
    QString ErrorText() const { return m_error; }
    // Events the last Read skipped because they repeat more often than daily.
    int SubDailySkipped() const { return m_skipped; }

private:
    COleDateTime m_importStart;
    QString m_error;
    int m_skipped = 0;
};
