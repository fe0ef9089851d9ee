#pragma once
// The calendar benchmarks' data: a document on fresh blank files, and
// random records over the ten years 2016 to 2025 written in one
// transaction that commits when the fill ends. The same seed gives the same
// file, so runs compare.
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

#include "BenchUtil.h"

#include "data/QDTransaction.h"
#include "data/TrellaneDoc.h"
#include "platform/OleDateTime.h"

namespace bench {

// A document on fresh blank data files under home; null when a file is
// missing.
inline std::unique_ptr<CTrellaneDoc> OpenBlankDocument(const QTemporaryDir& home)
{
    const QString folder = PrepareDataFolder(home);
    if (folder.isEmpty())
        return nullptr;
    return std::make_unique<CTrellaneDoc>(folder + QStringLiteral("/KVEData.vdb"),
                                          folder + QStringLiteral("/KVEFile.vdb"));
}

// A second document on the data files of doc, for a benchmark's reference
// read: asked for each range once, its rows are read from the file every
// time, never handed back from the view's read of the same range. The
// views keep reading through doc.
inline std::unique_ptr<CTrellaneDoc> OpenReferenceDocument(CTrellaneDoc& doc)
{
    const CDocPaths& paths = doc.GetPaths();
    auto reference = std::make_unique<CTrellaneDoc>(paths.dataFilePath, paths.fileDataFilePath);
    theDoc = &doc;
    return reference;
}

class TenYearFill
{
public:
    TenYearFill(CTrellaneDoc& doc, quint32 seed) : m_rng(seed), m_transaction(doc.GetGeneralDatabase()) {}
    ~TenYearFill() { m_transaction.Commit(); }
    TenYearFill(const TenYearFill&) = delete;
    TenYearFill& operator=(const TenYearFill&) = delete;

    QRandomGenerator& Rng() { return m_rng; }
    // A random day's number within the ten years (time 00:00).
    double Day() { return m_first + m_rng.bounded(int(m_last - m_first)); }
    // A series' weekday bit: one random weekday.
    WORD Weekday() { return WORD(1 << m_rng.bounded(7)); }
    // Every other series ends 30 to 2000 days after day: true with end set;
    // false for an open series.
    bool RepeatEnd(double day, COleDateTime& end)
    {
        if (!m_rng.bounded(2))
            return false;
        end = COleDateTime(day + m_rng.bounded(30, 2000));
        return true;
    }
    // What the planner stores in a date column that holds no date.
    static COleDateTime NoDate() { return COleDateTime(1900, 1, 1, 0, 0, 0); }

private:
    QRandomGenerator m_rng;
    CQDTransaction m_transaction;
    const double m_first = COleDateTime(2016, 1, 1, 0, 0, 0).m_dt;
    const double m_last = COleDateTime(2025, 12, 31, 0, 0, 0).m_dt;
};

} // namespace bench
