#pragma once
// Shared by the daily-record tests: a document on template copies (the
// program's theDoc), the clock at 2025-10-08 10:00, a parent that records
// the messages its children send (with the group name a message points at),
// and picture fixtures saved from QImages.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../data/DocTestSupport.h"
#include "../ui/UiTestSupport.h"
#include "data/Plog.h"
#include "data/PlogGroup.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "support/FakeClockScope.h"
#include "support/ScriptedPrompt.h"
#include "ui/DocServicesImpl.h"
#include "platform/Message.h"
#include "platform/gui/SkinContext.h"
#include "ui/ShellHooks.h"

namespace plogtest {

using testsupport::Prompt;

// The messages children send, each with the name of the group wParam
// points at for the group messages.
class CParent : public uitest::CRecordingWidget
{
public:
    QStringList groupNames;
    LRESULT answer = 0;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        uitest::CRecordingWidget::OnMessage(msg, wParam, lParam);
        switch (msg) {
        case UM_PLOG_GROUP_SELECTED:
        case UM_PLOG_GROUP_NEW:
        case UM_PLOG_GROUP_CHANGED:
        case UM_PLOG_GROUP_DELETE:
        case UM_PLOG_GROUP_DROP:
            groupNames << (wParam ? reinterpret_cast<CPlogGroup*>(wParam)->Content : QString());
            break;
        default: break;
        }
        return answer;
    }
};

// The entry dialog as the pane sees it, answering from a script.
class CScriptedEntryDlg : public IPlogEntryDlg
{
public:
    CScriptedEntryDlg(std::function<void(CPlog&)> edit, int answer) : m_edit(std::move(edit)), m_answer(answer) {}
    void SetPlog(CBaseData* plog) override { m_plog = static_cast<CPlog*>(plog); }
    void SetDate(const COleDateTime& date) override { date_ = date; }
    void SetGroupName(const QString& name) override { group = name; }
    int DoModal() override
    {
        if (m_edit && m_plog)
            m_edit(*m_plog);
        return m_answer;
    }
    void SaveAttachedFiles() override { ++saves; }
    QString group;
    COleDateTime date_;
    int saves = 0;

private:
    std::function<void(CPlog&)> m_edit;
    int m_answer;
    CPlog* m_plog = nullptr;
};

class PlogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Prompt().Reset();
        ASSERT_TRUE(m_dir.isValid());
        const QString data = doctest::CopyTemplate("KVEData.vdb", m_dir.path());
        const QString file = doctest::CopyTemplate("KVEFile.vdb", m_dir.path());
        ASSERT_FALSE(data.isEmpty());
        m_doc = std::make_unique<CTrellaneDoc>(data, file);
        IDocServices::Install(&m_services);
    }
    void TearDown() override
    {
        IDocServices::Install(nullptr);
        m_doc.reset();
        EXPECT_EQ(Prompt().PendingAnswers(), 0);
    }
    // A stored daily record in the group of that name.
    CPlog* AddPlog(const QString& group, const QString& text, const COleDateTime& when)
    {
        auto* plog = new CPlog;
        plog->Content = text;
        plog->Group.Content = group;
        plog->SetCreateTime(when);
        plog->SetModifyTime(when);
        EXPECT_EQ(m_doc->NewData(plog), 0);
        m_owned.emplace_back(plog);
        return plog;
    }
    void AddGroup(const QString& name)
    {
        CPlogGroup group;
        group.Content = name;
        EXPECT_EQ(m_doc->NewData(&group), 0);
    }
    QList<int> Messages() const
    {
        QList<int> ids;
        for (const auto& call : Prompt().Calls())
            if (call.kind == CScriptedPrompt::Kind::Message)
                ids << call.id;
        return ids;
    }
    static void Answer(int id, int answer = IDOK) { Prompt().QueueAnswer(answer, id); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    testsupport::CFakeClockScope m_clock{COleDateTime(2025, 10, 8, 10, 0, 0)};
    QTemporaryDir m_dir;
    std::unique_ptr<CTrellaneDoc> m_doc;
    CDocServicesImpl m_services;
    std::vector<std::unique_ptr<CPlog>> m_owned;
};

// A picture saved in a format, as bytes.
inline QByteArray PictureBytes(const QImage& image, const char* format, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

inline QImage Filled(int w, int h, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

inline bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace plogtest
