/*
 * Builds the notice dialog: the OK button and check box sit along the bottom edge, size and
 * position are set when the dialog starts, and for kind 1 paintEvent draws each string-table line
 * in the rectangle NoticeLineRect gives, with the warning line in red. The check box state is
 * copied to DontShowAgain only when OK ends the dialog.
 */
#include "ui/PopupMsg.h"

#include <QCheckBox>
#include <QPainter>

#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/ScreenList.h"
#include "ui/ImageRgnButton.h"

namespace {

enum { kKindOk = 5 };

constexpr int kTextLeft = 20;
constexpr int kTextTop = 35;
constexpr int kLineGap = 5;
constexpr int kGroupGap = 10;

// Each line: the gap before it, and whether it is the warning.
int GapBefore(int id)
{
    return (id == 10460 || id == 10464 || id == 10468) ? kGroupGap : 0;
}

} // namespace

CPopupMsg::CPopupMsg(QWidget* parent)
    : CQDDialog(parent)
    , NormalFont(CreateResourceFont(10005, 12, 400))
{
    SetTitleId(10036);
    OkButton = new CImageRgnButton(this, IDOK);
    CheckBox = new QCheckBox(QStringLiteral("다시 보지 않음"), this);
    CheckBox->setObjectName(QString::number(IDC_DONT_SHOW_AGAIN));
}

CPopupMsg::~CPopupMsg() = default;

BOOL CPopupMsg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    OkButton->SetImage(kKindOk, -1);
    const QSize size = NoticeKind == 1 ? QSize(450, 450) : QSize(500, 300);
    resize(size);
    QRect over;
    // The dialog is centred over the owner's top-level window when the owner is visible, otherwise
    // over the primary monitor's work area; an empty area leaves the position unchanged.
    if (QWidget* owner = parentWidget(); owner && owner->isVisible())
        over = owner->window()->geometry();
    else
        over = PrimaryMonitor().workArea;
    if (!over.isEmpty())
        move(over.center() - QPoint(size.width() / 2, size.height() / 2));
    return TRUE;
}

void CPopupMsg::OnOK()
{
    DontShowAgain = CheckBox->isChecked() ? 1 : 0;
    CQDDialog::OnOK();
}

void CPopupMsg::resizeEvent(QResizeEvent* event)
{
    CQDDialog::resizeEvent(event);
    OkButton->setGeometry(width() - 60, height() - 30, 50, 20);
    CheckBox->setGeometry(kTextLeft, height() - 30, width() - 90, 20);
}

QRect CPopupMsg::NoticeLineRect(int id) const
{
    if (id < kFirstNoticeLine || id > kLastNoticeLine)
        return QRect();
    int top = kTextTop;
    for (int line = kFirstNoticeLine;; ++line) {
        top += GapBefore(line);
        const QRect r(kTextLeft, top, width() - 2 * kTextLeft, LineHeight);
        if (line == id)
            return r;
        top = r.bottom() + 1 + kLineGap;
    }
}

void CPopupMsg::paintEvent(QPaintEvent* event)
{
    CQDDialog::paintEvent(event);
    if (NoticeKind != 1)
        return;
    QPainter painter(this);
    painter.setFont(NormalFont);
    for (int id = kFirstNoticeLine; id <= kLastNoticeLine; ++id) {
        painter.setPen(ColorFromRef(id == kWarningLine ? kNoticeRedColor : kBlackColor));
        painter.drawText(NoticeLineRect(id), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         StringTableText(id));
    }
}
