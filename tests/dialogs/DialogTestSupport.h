#pragma once
// Shared by the dialog tests: a document on fresh copies of the blank data
// files, the clock at Tuesday 2025-03-04 10:40:00, the scripted message
// interface, and helpers that drive a dialog with real keys and clicks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "data/Schedule.h"
#include "data/DocTestSupport.h"
#include "data/TrellaneDoc.h"
#include "dialogs/CfgPane.h"
#include "dialogs/CfgScheduleAlarmDlg.h"
#include "dialogs/RecordTabCtrl.h"
#include "dialogs/ScheduleSettingDlg.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "support/FakeClockScope.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"
#include "ui/QDDateTimeCtrl.h"

namespace dlgtest {

inline COleDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return COleDateTime(y, mo, d, h, mi, s);
}

// Korean text as an input method commits it (QTest types ASCII only).
inline void Compose(QWidget* w, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(w, &event);
    QCoreApplication::processEvents();
}

// Every field of a schedule, for field-by-field comparison.
inline QStringList Fields(const CSchedule& s)
{
    auto d = [](const COleDateTime& t) { return QString::number(double(t), 'f', 8) + u'/' + QString::number(t.GetStatus()); };
    return {s.GetGUIDKey(), s.Content, d(s.GetCreateTime()), d(s.GetModifyTime()), d(s.StartTime), d(s.EndTime),
            QString::number(s.Allday), QString::number(s.Alarm), d(s.NextAlarmTime), QString::number(s.Repeat),
            d(s.RepeatStartDate), d(s.RepeatEndDate), QString::number(s.IsSetRepeatEndDate),
            QString::number(s.RepeatTime), QString::number(s.RepeatDayOfWeek), QString::number(s.RepeatWeekOrder),
            QString::number(s.CalendarType), QString::number(s.Category), QString::number(s.IsDelete),
            QString::number(s.GetDataType())};
}

class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString data = doctest::CopyTemplate("KVEData.vdb", m_dir.path());
        const QString files = doctest::CopyTemplate("KVEFile.vdb", m_dir.path());
        ASSERT_FALSE(data.isEmpty());
        ASSERT_FALSE(files.isEmpty());
        m_dataPath = data;
        m_doc = std::make_unique<CTrellaneDoc>(data, files);
    }
    void TearDown() override
    {
        m_dlg.reset();
        m_doc.reset();
    }

    // A schedule 2025-03-04 10:30-10:59 as the grid would hand in.
    static CSchedule Appointment(const COleDateTime& start = At(2025, 3, 4, 10, 30),
                                 const COleDateTime& end = At(2025, 3, 4, 10, 59))
    {
        CSchedule s;
        s.Content = QStringLiteral("회의");
        s.StartTime = start;
        s.EndTime = end;
        s.RepeatStartDate = start;
        return s;
    }

    // Opens the dialog (new: SetPeriod with the record's times) and shows it.
    CScheduleSettingDlg* Open(CSchedule* record, int newRecord, bool single = false)
    {
        m_root = nullptr;
        m_dlg = std::make_unique<CScheduleSettingDlg>(nullptr, newRecord);
        m_dlg->SetSchedule(record);
        if (newRecord && record)
            m_dlg->SetPeriod(record->StartTime, record->EndTime);
        if (single)
            m_dlg->SetSingleOccurrence();
        m_dlg->show();
        m_dlg->activateWindow();
        QApplication::setActiveWindow(m_dlg.get());
        QCoreApplication::processEvents();
        return m_dlg.get();
    }

    // The control with that id in the open dialog (panes searched in
    // creation order, the dialog's own controls first).
    QWidget* Ctrl(int id) const
    {
        for (QWidget* w : Root()->findChildren<QWidget*>(QString::number(id)))
            if (w->isVisibleTo(Root()) || !w->isHidden())
                return w;
        return Root()->findChild<QWidget*>(QString::number(id));
    }
    // The dialog the helpers drive: the one set with Drive, else the
    // schedule dialog.
    QDialog* Root() const { return m_root ? m_root.data() : m_dlg.get(); }
    // Shows another dialog and makes the helpers drive it.
    void Drive(QDialog* dialog)
    {
        m_root = dialog;
        dialog->show();
        dialog->activateWindow();
        QApplication::setActiveWindow(dialog);
        QCoreApplication::processEvents();
    }
    template <typename T>
    T* CtrlAs(int id) const
    {
        return qobject_cast<T*>(Ctrl(id));
    }

    // The id of the control that has the focus (its own id or an ancestor's).
    int FocusId() const
    {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (const int id = ControlIdOf(w))
                return id;
        }
        return 0;
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = Root();
        QTest::keyClick(target, key, mods);
        QCoreApplication::processEvents();
    }
    void KeyOn(int id, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Ctrl(id)->setFocus();
        QCoreApplication::processEvents();
        Key(key, mods);
    }
    void Click(int id)
    {
        QWidget* w = Ctrl(id);
        ASSERT_NE(w, nullptr) << id;
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && !qobject_cast<CImageRgnButton*>(w))
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        else
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        QCoreApplication::processEvents();
    }
    // Replaces the text of a line edit as typed.
    void Type(int id, const QString& text)
    {
        auto* edit = CtrlAs<QLineEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QCoreApplication::processEvents();
    }
    void Choose(int id, int index)
    {
        auto* combo = CtrlAs<QComboBox>(id);
        ASSERT_NE(combo, nullptr) << id;
        combo->setFocus();
        combo->setCurrentIndex(index);
        QCoreApplication::processEvents();
    }
    void SetPicker(int id, const COleDateTime& value)
    {
        auto* picker = CtrlAs<QDateTimeEdit>(id);
        ASSERT_NE(picker, nullptr) << id;
        picker->setDateTime(CQDDateTimeCtrl::ToQDateTime(value));
        QCoreApplication::processEvents();
    }
    COleDateTime Picker(int id) const
    {
        return CQDDateTimeCtrl::FromQDateTime(CtrlAs<QDateTimeEdit>(id)->dateTime());
    }
    void ShowTab(int index)
    {
        Root()->findChild<CRecordTabCtrl*>()->SetCurrentIndex(index);
        QCoreApplication::processEvents();
    }
    // OK clicked; true when the dialog ended with IDOK.
    bool PressOk()
    {
        Click(IDOK);
        return !Root()->isVisible() && Root()->result() == IDOK;
    }
    bool IsOpen() const { return Root()->isVisible(); }

    QList<int> Messages() const
    {
        QList<int> ids;
        for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
            if (call.kind == CScriptedPrompt::Kind::Message)
                ids << call.id;
        return ids;
    }

    testsupport::CFakeClockScope m_clock{At(2025, 3, 4, 10, 40, 0)};
    QTemporaryDir m_dir;
    std::unique_ptr<CTrellaneDoc> m_doc;
    std::unique_ptr<CScheduleSettingDlg> m_dlg;
    QPointer<QDialog> m_root;
    QString m_dataPath;
};

} // namespace dlgtest
