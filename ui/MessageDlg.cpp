#include "ui/MessageDlg.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/ScreenList.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/ImageRgnButton.h"

namespace {

enum { kKindOk = 5, kKindCancel = 6 };

constexpr int kBusyExtra = 35;
constexpr int kMaxTextWidth = 800;
constexpr int kMinTextWidth = 100;
constexpr int kTextLeft = 30;
constexpr int kTextTop = 40;
const QRect kBusyFirstCell(225, 650, 30, 30);
const QPoint kBusyPos(20, 40);

// The message: its lines broken between words at the control's width (a
// word wider than a line is broken where it overflows), one line height
// apart. A backslash is drawn in the Latin face: Korean faces draw it as
// the won sign, and a setting's path written with it must read as typed.
class CMessageText : public QWidget
{
public:
    explicit CMessageText(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("1355"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void SetText(const QString& text, int lineHeight)
    {
        m_text = text;
        m_lineHeight = lineHeight;
        update();
    }

    // The lines as drawn at the control's width.
    QStringList Lines() const { return MessageLines(font(), width(), m_text); }

    static QStringList MessageLines(const QFont& font, int width, const QString& text)
    {
        QString source = text;
        QStringList lines;
        WrapText(font, width, source, &lines, nullptr, nullptr, true);
        return lines;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const int pixels = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
        const QFont latin = CreateResourceFont(10006, pixels, font().weight() >= QFont::Bold ? 700 : 400);
        int y = 0;
        for (const QString& line : Lines()) {
            DrawLine(painter, latin, y, line);
            y += m_lineHeight;
        }
    }

private:
    void DrawLine(QPainter& painter, const QFont& latin, int y, const QString& line)
    {
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        int x = 0;
        for (qsizetype from = 0; from < line.size();) {
            const bool backslash = line.at(from) == u'\\';
            qsizetype to = from + 1;
            while (to < line.size() && (line.at(to) == u'\\') == backslash)
                ++to;
            const QString run = line.mid(from, to - from);
            painter.setFont(backslash ? latin : font());
            painter.drawText(QRect(x, y, width() - x, m_lineHeight), flags, run);
            x += painter.fontMetrics().horizontalAdvance(run);
            from = to;
        }
    }

    QString m_text;
    int m_lineHeight = 0;
};

} // namespace

CMessageDlg::CMessageDlg(QWidget* parent)
    : CQDDialog(parent)
    , Owner(parent)
{
    SetTitleId(10008);
    TextControl = new CMessageText(this);
    OkButton = new CImageRgnButton(this, IDOK);
    CancelButton = new CImageRgnButton(this, IDCANCEL);
    OkButton->SetImage(kKindOk, -1);
    CancelButton->SetImage(kKindCancel, -1);
}

CMessageDlg::~CMessageDlg() = default;

void CMessageDlg::SetMessage(UINT stringId, int layout)
{
    // An unknown id gives an empty text: the box still opens with its buttons.
    SetMessageText(StringTableText(int(stringId)), layout);
}

void CMessageDlg::SetMessageText(const QString& text, int layout)
{
    Text = text;
    Layout = layout;
    if (IsInitialized())
        SizeToText();
}

QStringList CMessageDlg::GetLines() const
{
    return static_cast<CMessageText*>(TextControl)->Lines();
}

void CMessageDlg::SetCheckText(UINT stringId)
{
    CheckText = StringTableText(int(stringId));
}

void CMessageDlg::SetBusyAnimation()
{
    Busy = TRUE;
}

void CMessageDlg::ShowCloseButton(int nCmdShow)
{
    SetCloseButtonVisible(nCmdShow != 0);
}

BOOL CMessageDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    if (!CheckText.isEmpty() && !CheckBox) {
        CheckBox = new QCheckBox(CheckText, this);
        CheckBox->setObjectName(QString::number(IDC_CHECK));
        CheckBox->show();
    }
    if (Busy) {
        BusyCell = kBusyFirstCell;
        SetTimer(TIMER_BUSY_ANIMATION, 40);
    }
    SizeToText();
    return TRUE;
}

void CMessageDlg::SizeToText()
{
    const QFontMetrics metrics(font());
    const int extra = Busy ? kBusyExtra : 0;
    const int maxWidth = kMaxTextWidth - extra;

    int widest = 0;
    int lineHeight = 0;
    int lines = 0;
    for (QString line : Text.split(u'\n', Qt::SkipEmptyParts)) {
        line.remove(u'\r');
        const int cx = metrics.horizontalAdvance(line);
        widest = qMax(widest, cx);
        lineHeight = qMax(lineHeight, metrics.height());
        // A line wider than the box is broken: count the lines it takes.
        if (cx > maxWidth)
            lines += cx / maxWidth;
        lines += 1;
    }
    const int width = qMax(qMin(widest, maxWidth), kMinTextWidth);
    // Broken between words, a long line may take one line more than its
    // width alone says: the box is as high as the lines drawn.
    lines = qMax(lines, int(CMessageText::MessageLines(font(), width, Text).size()));
    const int textHeight = lineHeight * lines;

    static_cast<CMessageText*>(TextControl)->SetText(Text, lineHeight);
    TextControl->setGeometry(extra + kTextLeft, kTextTop, width, textHeight);
    ButtonTop = textHeight + 55;
    int bottom = ButtonTop + 35;
    if (CheckBox) {
        CheckBox->setGeometry(kTextLeft, bottom - 10, width, 20);
        bottom += 15;
    }

    const QSize size(width + extra + 60, bottom);
    setMinimumSize(0, 0);
    resize(size);
    // Centred on the owner's window, else on the primary work area.
    QRect over;
    if (QWidget* owner = parentWidget(); owner && owner->isVisible())
        over = owner->window()->geometry();
    else
        over = PrimaryMonitor().workArea;
    if (!over.isEmpty())
        move(over.center() - QPoint(size.width() / 2, size.height() / 2));
    LayoutButtons();
}

void CMessageDlg::LayoutButtons()
{
    OkButton->SetImage(kKindOk, -1);
    CancelButton->SetImage(kKindCancel, -1);
    OkButton->SetNotifyParent();
    CancelButton->SetNotifyParent();

    const int textWidth = TextControl->width();
    const int centre = textWidth / 2 + kTextLeft;
    const int okWidth = OkButton->GetCellWidth();
    switch (Layout) {
    case LayoutOk:
        OkButton->move(centre - okWidth / 2, ButtonTop);
        OkButton->show();
        CancelButton->hide();
        break;
    case LayoutOkCancel:
    case LayoutYesNo:
        OkButton->move(centre - okWidth - 5, ButtonTop);
        CancelButton->move(centre + 5, ButtonTop);
        OkButton->show();
        CancelButton->show();
        break;
    case LayoutCancel: {
        const int offset = Busy ? (BusyCell.width() + 5) / 2 : 0;
        CancelButton->move(textWidth / 2 + offset + kTextLeft - okWidth / 2, ButtonTop);
        CancelButton->show();
        OkButton->hide();
        break;
    }
    default:
        // Other layouts leave the buttons where they are.
        break;
    }
}

void CMessageDlg::ReadCheckState()
{
    if (CheckBox)
        CheckState = CheckBox->isChecked() ? 1 : 0;
}

void CMessageDlg::NotifyOwner(LPARAM result)
{
    if (Owner)
        SendMessage(Owner, UM_MESSAGEDLG_RESULT, WPARAM(this), result);
}

void CMessageDlg::OnOK()
{
    ReadCheckState();
    NotifyOwner(1);
    CQDDialog::OnOK();
}

void CMessageDlg::OnCancel()
{
    ReadCheckState();
    NotifyOwner(2);
    CQDDialog::OnCancel();
}

LRESULT CMessageDlg::OnCommand(UINT id, UINT code)
{
    // The caption close button cancels like the Cancel button, so that an
    // owner waiting for the result hears of it.
    if (id == IDC_CAPTION_CLOSE) {
        OnCancel();
        return IDCANCEL;
    }
    return CQDDialog::OnCommand(id, code);
}

void CMessageDlg::OnTimer(UINT id)
{
    if (id != TIMER_BUSY_ANIMATION) {
        CQDDialog::OnTimer(id);
        return;
    }
    KillTimer(TIMER_BUSY_ANIMATION);
    // Frames play 23, 22, ... 0, then 23 again.
    BusyFrame = BusyFrame == 0 ? kBusyFrames - 1 : BusyFrame - 1;
    update(QRect(kBusyPos, BusyCell.size()));
    SetTimer(TIMER_BUSY_ANIMATION, 40);
}

void CMessageDlg::paintEvent(QPaintEvent* event)
{
    CQDDialog::paintEvent(event);
    if (Busy && BusyFrame >= 0 && BusyFrame < kBusyFrames && !BusyCell.isEmpty()) {
        QPainter painter(this);
        const QRect cell(BusyCell.left() + BusyCell.width() * BusyFrame, BusyCell.top(), BusyCell.width(),
                         BusyCell.height());
        CSkinContext::Current().Atlas().DrawCell(painter, kBusyPos, cell, kBusyKeyColor);
    }
}

void CMessageDlg::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        // Enter confirms only from the OK button; anywhere else it cancels.
        event->accept();
        if (OkButton->hasFocus())
            OnOK();
        else
            OnCancel();
        return;
    }
    CQDDialog::keyPressEvent(event);
}
