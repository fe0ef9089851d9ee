#pragma once
// Helpers of the exchange tests: the live document on blank files (as the
// data tests make it), a second data file made from the blank template, and
// the exchange engine registered as the document's merge.
#include <QDir>
#include <QDirIterator>

#include "data/DocKit.h"
#include "data/QDTransaction.h"
#include "exchange/MergeDB.h"

namespace exchangetest {

using namespace doctest;

// The planner registers the engine in main(); these tests do it here.
inline const bool kRegistered = [] {
    RegisterDocMergeFactory([](CTrellaneDoc& doc) -> std::unique_ptr<CDocMerge> { return std::make_unique<CMergeDB>(doc); });
    return true;
}();

class ExchangeFixture : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("in")));
        m_inPath = CopyTemplate("KVEData.vdb", m_dir.path() + QStringLiteral("/in"));
        ASSERT_TRUE(m_in.OpenFile(m_inPath, QString()));
    }
    void TearDown() override
    {
        m_in.Close();
        KitFixture::TearDown();
    }
    // Stores a copy of record under key in the incoming file, or in the live
    // one, with the given ModifyTime.
    template <typename T>
    void Put(CQDDatabase* db, const QString& key, const QString& content, const COleDateTime& modified,
             int isDelete = 0)
    {
        T record;
        *record.GetString(0) = content;
        record.SetCreateTime(At(2025, 1, 1));
        record.SetModifyTime(modified);
        record.IsDelete = isDelete;
        ASSERT_EQ(m_doc->NewData(&record, key, db), 0);
    }
    QString ValueIn(CQDDatabase& db, const QString& sql, const CSqlParams& params = {})
    {
        CQDRecordsetPtr rs = db.Select(sql, params);
        if (!rs || rs->IsEOF() || rs->GetColumnCount() == 0)
            return QString();
        return rs->GetValueAt(0).ToString();
    }

    QString m_inPath;
    CQDDatabase m_in;
};

// Every file named name under folder (recursively).
inline QStringList FindFiles(const QString& folder, const QString& name)
{
    QStringList found;
    QDirIterator it(folder, {name}, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace exchangetest
