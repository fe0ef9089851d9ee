#pragma once
// The about box: the program's picture with the version and notice lines, a
// home-page button (1397) and a click anywhere below the caption band to
// close it. The home page and the member web-site address are build-time
// settings (CMake cache variables TRELLANE_HOME_PAGE_URL and
// TRELLANE_MEMBER_SITE_URL), empty by default; without a home page the
// button is disabled.
#include <QString>

#include "ui/QDDialog.h"

class CImageRgnButton;

class CAboutDlg : public CQDDialog
{
    Q_OBJECT
public:
    enum { IDD = 100, IDC_HOMEPAGE = 1397 };
    static constexpr int kWidth = 362;
    static constexpr int kHeight = 212;

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // The build-time addresses ("" when not configured).
    static QString HomePageAddress();
    static QString MemberSiteAddress();
    // Opens an http or https address in the system browser; FALSE for an
    // empty address or another scheme, and where no browser starts (the
    // address is then shown to be opened by hand).
    static BOOL OpenWebAddress(const QString& address);

    CImageRgnButton* GetHomePageButton() const { return m_homePageButton; }
    QString GetVersionText() const { return m_versionText; }
    QString GetNoticeText() const { return m_noticeText; }

protected:
    BOOL OnInitDialog() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    void DrawSkin(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_versionText;
    QString m_noticeText;
    CImageRgnButton* m_homePageButton = nullptr;
};
