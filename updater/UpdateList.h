#pragma once
// The update list "Uplevant.xml": one entry per step of the walk over the
// root's children, starting at its first FILE element. Each entry has the
// texts NAME, VER, DATE, COMP, the integers REG, EXEC, TMP, ELE (leading
// decimal digits, 0 without digits, saturating) and the SHA-256 the FILE
// element's attribute gives (lower-case hex, "" when missing or malformed).
#include <QList>
#include <QString>
#include <QStringList>

#include "common/HttpsRequest.h"
#include "updater/XMLManager.h"

namespace uplevant {

struct CUpdaterSettings;

class CUpdateList
{
public:
    CUpdateList() = default;

    // Fetches listAddress over HTTPS into folder + fileName (a file created
    // there exclusively), parses it and deletes it. 1 on success; on failure
    // the count is 0 and FailureText() says why.
    int Load(const QString& listAddress, const QString& folder, const QString& fileName,
             const CUpdaterSettings& settings);
    // 1 when the document loads and its root has a FILE child.
    int Parse(const QString& folder, const QString& fileName);

    int GetCount() const { return int(m_name.size()); }
    const QStringList& Names() const { return m_name; }
    const QStringList& Versions() const { return m_ver; }
    const QStringList& Dates() const { return m_date; }
    const QStringList& Comps() const { return m_comp; }
    const QStringList& Sha256() const { return m_sha256; }
    const QList<int>& Reg() const { return m_reg; }
    const QList<int>& Exec() const { return m_exec; }
    const QList<int>& Tmp() const { return m_tmp; }
    const QList<int>& Ele() const { return m_ele; }

    const QString& FailureText() const { return m_failure; }
    // The transfer's result of the last Load.
    const CHttpsResult& Transfer() const { return m_transfer; }

    // Leading decimal digits after optional blanks; 0 without digits;
    // values past the 32-bit range saturate.
    static int LeadingInt(const QString& text);

private:
    void Clear();

    CXMLManager m_xml;
    QStringList m_name, m_ver, m_date, m_comp, m_sha256;
    QList<int> m_reg, m_exec, m_tmp, m_ele;
    QString m_failure;
    CHttpsResult m_transfer;
};

} // namespace uplevant
