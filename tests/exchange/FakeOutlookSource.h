/*
 * Serves Outlook folders from memory for tests. Looking up a folder by id gives a fresh walk over
 * that folder's scripted items. Each walk adds one to the shared walks counter when it starts. A
 * walk returns the items in order and reports End after the last one. It reports Failed, with one
 * fixed error, once it reaches the index set as failAt.
 */
#pragma once
// A scripted Outlook item source: folders of items held in memory, each walk
// able to fail at a given item.
#include <map>
#include <vector>

#include "exchange/OutlookItemSource.h"

namespace outlooktest {

struct FakeFolder {
    int itemType = 0;
    std::vector<OutlookItem> items;
    // The index starts at 0, so -1 is never reached. A value equal to the item count makes the
    // walk fail where it would otherwise end.
    int failAt = -1; // the walk fails when it reaches this item
};

class CFakeOutlookSource : public IOutlookItemSource
{
public:
    std::map<int, FakeFolder> folders; // by default-folder id
    int walks = 0;

    std::unique_ptr<IOutlookFolder> GetDefaultFolder(int id) override
    {
        auto it = folders.find(id);
        if (it == folders.end())
            return nullptr;
        // The walk holds references to the stored folder and to walks, so the source must outlive
        // every walk it hands out.
        return std::make_unique<Walk>(it->second, walks);
    }
    bool IsBusy() const override { return false; }
    void RequestClose() override {}

private:
    class Walk : public IOutlookFolder
    {
    public:
        Walk(const FakeFolder& folder, int& walks) : m_folder(folder), m_walks(walks) {}
        int DefaultItemType() const override { return m_folder.itemType; }
        WalkResult GetFirst(OutlookItem& item) override
        {
            ++m_walks;
            m_next = 0;
            return GetNext(item);
        }
        WalkResult GetNext(OutlookItem& item) override
        {
            // Checked before the end test, so a failure index takes precedence over End at the
            // same position.
            if (m_next == m_folder.failAt)
                return Failed;
            if (m_next >= int(m_folder.items.size()))
                return End;
            item = m_folder.items[std::size_t(m_next++)];
            return Item;
        }
        OutlookReadError LastError() const override
        {
            return {QStringLiteral("scripted failure"), QStringLiteral("tasks.ics"), QStringLiteral("libical")};
        }

    private:
        const FakeFolder& m_folder;
        int& m_walks;
        int m_next = 0;
    };
};

inline OutlookItem Appointment(const QString& subject, const COleDateTime& start, int minutes)
{
    OutlookAppointmentItem a;
    a.Subject = subject;
    a.Start = start;
    a.End = start + COleDateTimeSpan(0, 0, minutes, 0);
    a.Duration = minutes;
    return {olAppointmentItem, a};
}

inline OutlookItem Task(const QString& subject, const QString& body = QString())
{
    OutlookTaskItem t;
    t.Subject = subject;
    t.Body = body;
    return {olTaskItem, t};
}

inline OutlookItem Contact(const QString& name)
{
    OutlookContactItem c;
    c.FullName = name;
    return {olContactItem, c};
}

} // namespace outlooktest
