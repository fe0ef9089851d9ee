#pragma once
// The mission pane: the dated history of the user's mission statements. The
// list on the left holds one row per statement (sorted by its text); the
// selected statement is shown in full on the right under its creation stamp.
// Statements are added and edited through the mission dialog and stored at
// once; a failed store leaves the list and the shown texts as they were.
#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CCommonEditCtrl;
class CCommonListCtrl;
class CImageRgnButton;
class CMission;
class QPlainTextEdit;

// The stamp of a statement created at createTime: with the Korean interface
// (1042) "2025년 03월 02일 일요일 08:05:09", otherwise
// "03-02-2025-일요일 08:05:09".
QString MissionStampText(const COleDateTime& createTime, WORD languageId);

class CMissionWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    explicit CMissionWnd(QWidget* parent);
    ~CMissionWnd() override;

    // Reloads every statement from the document.
    void LoadMissions();

    CCommonListCtrl* GetList() const { return m_list; }
    QPlainTextEdit* GetTextBox() const { return m_text; }
    CCommonEditCtrl* GetStampBox() const { return m_stamp; }
    QString ShownText() const;
    QString ShownStamp() const;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnCommand(UINT id);
    void AddMission();
    // row -1: the first selected row.
    void EditMission(int row);
    void DeleteSelected();
    void DeleteAll();
    void ShowRow(int row);
    void Show(const CMission* mission);
    void ClearShown();
    void Layout();

    CCommonListCtrl* m_list;
    CCommonEditCtrl* m_stamp;
    QPlainTextEdit* m_text;
    CImageRgnButton* m_buttons[4];
};
