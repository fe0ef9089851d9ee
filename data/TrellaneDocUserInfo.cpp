// Settings kept in the UserInfo table of the general-data file, one row per
// name. Names and values are bound and stored exactly as given: the katakana
// token form belongs to records, not to settings.
#include "data/TrellaneDoc.h"

#include "data/QDRecordset.h"
#include "data/QDTransaction.h"

BOOL CTrellaneDoc::SetUserInfo(const QString& name, const QString& content)
{
    CQDTransaction transaction(m_db);
    if (!transaction.IsActive())
        return FALSE;
    if (!m_db.QueryExecute(QStringLiteral("Update UserInfo Set Content=? Where VariableName=?"), {content, name}))
        return FALSE;
    if (m_db.GetRecordsAffected() == 0
        && !m_db.QueryExecute(QStringLiteral("Insert Into UserInfo Values (?, ?)"), {name, content}))
        return FALSE;
    return transaction.Commit();
}

QString CTrellaneDoc::GetUserInfo(const QString& name)
{
    CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select Content From UserInfo Where VariableName=?"), {name});
    if (!rs || rs->IsEOF())
        return QString();
    const CSqlValue value = rs->GetValue("Content");
    return value.GetType() == CSqlValue::Text ? value.TextValue() : QString();
}

BOOL CTrellaneDoc::IsDefaultCalendarLocal()
{
    const QString value = GetUserInfo(QStringLiteral("DefaultCalender"));
    return value.isEmpty() || value.compare(QLatin1String("TolvaranPlanner"), Qt::CaseInsensitive) == 0;
}

int CTrellaneDoc::IsFirstSync()
{
    CQDRecordsetPtr rs = m_db.Select(
        QStringLiteral("Select Count(Content) as [Count] From UserInfo Where VariableName Like ? ESCAPE '\\'"),
        {QStringLiteral("%LastSyncTime%")});
    if (!rs || rs->IsEOF())
        return 0;
    return rs->GetInt("Count") == 0 ? 1 : 0;
}
