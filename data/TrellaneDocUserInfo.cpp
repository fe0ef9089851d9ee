// Settings kept in the UserInfo table of the general-data file, one row per
// name. Names and values are bound and stored exactly as given: the katakana
// token form belongs to records, not to settings.
#include "data/TrellaneDoc.h"

#include "data/QDRecordset.h"
#include "data/QDTransaction.h"

// Updates the row first and inserts only when no row matched, so a new name gets one row and a
// stored name is changed in place. Both statements run in one transaction. An early FALSE (no
// active transaction, or a failed update or insert) returns without committing.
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
    QString content;
    // A failed read is not reported here: a missing name, a non-text value and a failed query all
    // give an empty string.
    ReadUserInfo(m_db, name, content);
    return content;
}

bool CTrellaneDoc::ReadUserInfoNow(const QString& name, QString& content)
{
    // Lock waiting is switched off for this one read and then set back to true, whatever it was
    // before the call.
    m_db.WaitForLocks(false);
    const bool read = ReadUserInfo(m_db, name, content);
    m_db.WaitForLocks(true);
    return read;
}

bool CTrellaneDoc::ReadUserInfo(CQDDatabase& db, const QString& name, QString& content)
{
    // Cleared first, so an empty result means no row or a non-text value. It is an empty string
    // even when the query fails and false is returned.
    content.clear();
    CQDRecordsetPtr rs = db.Select(QStringLiteral("Select Content From UserInfo Where VariableName=?"), {name});
    if (!rs)
        return false;
    if (!rs->IsEOF()) {
        const CSqlValue value = rs->GetValue("Content");
        if (value.GetType() == CSqlValue::Text)
            content = value.TextValue();
    }
    return true;
}

BOOL CTrellaneDoc::IsDefaultCalendarLocal()
{
    const QString name = GetUserInfo(QStringLiteral("DefaultCalender"));
    // A setting that was never stored counts as local. The stored name is compared without regard
    // to case.
    return name.isEmpty() || name.compare(QLatin1String("TolvaranPlanner"), Qt::CaseInsensitive) == 0 ? TRUE : FALSE;
}

int CTrellaneDoc::IsFirstSync()
{
    // Count(Content) counts only non-NULL values of every name containing LastSyncTime. The result
    // is 1 when there are none and 0 when at least one exists or the query gives no row.
    CQDRecordsetPtr rs = m_db.Select(
        QStringLiteral("Select Count(Content) as [Count] From UserInfo Where VariableName Like ? ESCAPE '\\'"),
        {QStringLiteral("%LastSyncTime%")});
    if (!rs || rs->IsEOF())
        return 0;
    return rs->GetInt("Count") == 0 ? 1 : 0;
}
