/*
 * Forwards the settings-string calls to the application object and builds tooltip text from record
 * summaries. The application passed in is held by reference, so it must outlive this object.
 */
#include "shell/ShellDocServices.h"

#include "data/RecordSummary.h"
#include "shell/TrellaneApp.h"

CShellDocServices::CShellDocServices(CTrellaneApp& app)
    : m_app(app)
{
}

BOOL CShellDocServices::GetRegString(const QString& name, QString& value)
{
    return m_app.GetRegString(name, value);
}

LONG CShellDocServices::SetRegString(const QString& name, const QString& value)
{
    return m_app.SetRegString(name, value);
}

void CShellDocServices::GetDataTooltipText(CBaseData* record, QString& text)
{
    // A null record leaves text as the caller passed it.
    if (record)
        GetRecordSummaryText(record, text);
}
