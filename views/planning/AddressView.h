#pragma once
// View 9, the address book: the search box over the card pane, a date strip
// and a web strip. It carries out what the pane asks for: adding and editing
// cards in the card dialog, deleting cards and editing groups.
#include <QPointer>

#include "shell/PlannerView.h"

class CAddressBook;
class CAddressSearchDlg;
class CAddressWnd;
class CTodayDateWnd;
class CWebBrowserDlg;

class CAddressView : public CPlannerView
{
    Q_OBJECT
public:
    explicit CAddressView(QWidget* parent);
    ~CAddressView() override;

    void OnInitialUpdate() override;
    void ShowAddressWnd(int show) override;
    // The pane re-reads its page (without force: only when the filter or
    // the rows that fit changed).
    void RefreshPane(BOOL force);
    // Adds a card (null) or edits one: the card dialog, then the store.
    void AddOrEdit(CAddressBook* card, int row);

    CAddressWnd* Pane() const { return m_pane; }
    CAddressSearchDlg* SearchBox() const { return m_search; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUp();
    void Layout();
    void SelectAllCards();

    CTodayDateWnd* m_date = nullptr;
    CAddressWnd* m_pane = nullptr;
    CAddressSearchDlg* m_search = nullptr;
    QPointer<CWebBrowserDlg> m_web;
};

// Registers view 9 in the hook table.
void InstallAddressViewHooks();
