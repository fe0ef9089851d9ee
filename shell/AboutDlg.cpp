/*
 * Shows the about box as a skin picture on black, with the version and notice lines drawn over it
 * and a skinned home-page button. The texts come from the string table and the addresses from
 * build-time macros. OpenWebAddress accepts only valid http or https URLs before handing them on.
 * A left click below the caption band closes the box with IDOK.
 */
#include "shell/AboutDlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "common/SystemUtil.h"
#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/ImageRgnButton.h"

#ifndef TRELLANE_HOME_PAGE_URL
// Left empty when not defined at build time; the button is then disabled and OpenWebAddress
// refuses the address.
#define TRELLANE_HOME_PAGE_URL ""
#endif
#ifndef TRELLANE_MEMBER_SITE_URL
#define TRELLANE_MEMBER_SITE_URL ""
#endif

namespace {

constexpr int kHomePageKind = 28;
// The picture and where the two text lines go on it.
const QRect kPictureCell(141, 0, 360, 210);
const QPoint kPictureAt(1, 1);
constexpr int kTextLeft = 90;
constexpr int kVersionTop = 110;
constexpr int kNoticeTop = 126;
constexpr int kTextHeight = 11;
// The home-page link bar, under the text lines.
const QPoint kHomePageAt(90, 150);

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : CQDDialog(parent)
{
    // The title, version and notice texts are string-table ids.
    SetTitleId(10007);
    SetCloseButtonVisible(false);
    m_versionText = StringTableText(10000);
    m_noticeText = StringTableText(10001);
    setFixedSize(kWidth, kHeight);

    m_homePageButton = new CImageRgnButton(this, IDC_HOMEPAGE);
    m_homePageButton->SetImage(kHomePageKind, CSkinContext::Current().DialogColorIndex());
    m_homePageButton->move(kHomePageAt);
    // The button is enabled only when an address was configured at build time.
    m_homePageButton->setEnabled(!HomePageAddress().isEmpty());
}

CAboutDlg::~CAboutDlg() = default;

QString CAboutDlg::HomePageAddress()
{
    return QString::fromUtf8(TRELLANE_HOME_PAGE_URL).trimmed();
}

QString CAboutDlg::MemberSiteAddress()
{
    return QString::fromUtf8(TRELLANE_MEMBER_SITE_URL).trimmed();
}

BOOL CAboutDlg::OpenWebAddress(const QString& address)
{
    if (address.isEmpty())
        return FALSE;
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return FALSE;
    return OpenUrlOrShowAddress(address);
}

BOOL CAboutDlg::OnInitDialog()
{
    const BOOL result = CQDDialog::OnInitDialog();
    // The caption close button and the fixed size are applied again after the base initialisation
    // has run.
    SetCloseButtonVisible(false);
    setFixedSize(kWidth, kHeight);
    return result;
}

LRESULT CAboutDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_HOMEPAGE) {
        OpenWebAddress(HomePageAddress());
        // Reported as handled whether or not a browser opened.
        return 1;
    }
    return CQDDialog::OnCommand(id, code);
}

void CAboutDlg::DrawSkin(QPainter& painter)
{
    // No caption strip: the picture covers the box on black.
    painter.fillRect(rect(), Qt::black);
    CSkinContext::Current().Atlas().DrawCell(painter, kPictureAt, kPictureCell);
    painter.save();
    painter.setFont(CreateResourceFont(10005, 11, 400));
    painter.setPen(ColorFromRef(kAboutTextColor));
    // The text boxes run from x = 90 to the right edge, which is 272 pixels wide at the box's
    // fixed 362-pixel width.
    const int right = width();
    painter.drawText(QRect(kTextLeft, kVersionTop, right - kTextLeft, kTextHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_versionText);
    painter.drawText(QRect(kTextLeft, kNoticeTop, right - kTextLeft, kTextHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_noticeText);
    painter.restore();
}

void CAboutDlg::mousePressEvent(QMouseEvent* event)
{
    // Clicks on the caption band and other buttons go to the base class instead.
    if (event->button() == Qt::LeftButton && event->position().y() >= kCaptionHeight) {
        event->accept();
        done(IDOK);
        return;
    }
    CQDDialog::mousePressEvent(event);
}
