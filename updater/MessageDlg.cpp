/*
 * The constructor measures the text, sizes the label and the window from it, places the kit
 * buttons by layout and starts the timer; showEvent centres the window, and OnTimer closes it as
 * OK in the auto layout. OK ends the dialog with 1 and Cancel with 2.
 */
#include "updater/MessageDlg.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include "updater/ImageRgnButton.h"
#include "updater/UplevantStrings.h"

namespace uplevant {

QSize CMessageDlg::MeasureText(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    QString plain = text;
    plain.remove(u'\r');
    int widest = 0;
    int tallest = 0;
    int lines = 0;
    // Empty lines are skipped, so the blank line before a detail adds no height. Example: lines of
    // 300 and 900 px at height 15 give width 800 and height 45, because the wide line counts
    // twice.
    for (const QString& line : plain.split(u'\n', Qt::SkipEmptyParts)) {
        const int w = metrics.horizontalAdvance(line);
        widest = std::max(widest, w);
        tallest = std::max(tallest, metrics.height());
        lines += w > 800 ? 2 : 1;
    }
    return QSize(std::clamp(widest, 100, 800), tallest * lines);
}

CMessageDlg::CMessageDlg(int stringId, int layout, QWidget* parent, const QString& detail)
    : CQDDialog(parent)
    , CMessageTarget(this)
{
    SetTitle(QStringLiteral("톨바란플래너"));
    const QFont font = CreateFontFromString(137, 12, 400);
    QString text = LangString(stringId);
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + detail;
    const QSize area = MeasureText(text, font);

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("1004"));
    m_text->setFont(font);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setText(QString(text).remove(u'\r'));
    // The label lays text out in fractional widths, which can end a pixel
    // past the rounded measure and wrap the last word out of sight: give it
    // that pixel, and every line the label really makes.
    int width = area.width();
    // At the bounds 100 and 800 no pixel is added.
    if (width > 100 && width < 800)
        width = std::min(width + 2, 800);
    const int height = std::max(area.height(), m_text->heightForWidth(width));
    m_text->setGeometry(30, 35, width, height);

    // The window is the text plus 30 px on each side, then 50 px below the text to the button row
    // and 35 more. Example: width 302 and height 30 give a 362 by 115 window.
    m_rowTop = height + 50;
    setFixedSize(width + 60, m_rowTop + 35);

    m_ok = new CImageRgnButton(this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->SetImage(2, QRect(0, 0, 50, 20));
    m_cancel = new CImageRgnButton(this);
    m_cancel->setObjectName(QStringLiteral("2"));
    m_cancel->SetImage(2, QRect(0, 21, 50, 20));
    connect(m_ok, &QAbstractButton::clicked, this, [this] { done(1); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { done(2); });

    // c is the window's horizontal centre. A lone 50 px button is centred on it, while OK and
    // Cancel stand 10 px apart around it. Any unknown layout takes the OK-only case.
    const int c = width / 2 + 30;
    switch (layout) {
    case LayoutOkCancel:
        m_ok->move(c - 5 - 50, m_rowTop);
        m_cancel->move(c + 5, m_rowTop);
        break;
    case LayoutCancelAuto:
        m_cancel->move(c - 25, m_rowTop);
        m_ok->hide();
        m_autoClose = true;
        break;
    default:
        m_ok->move(c - 25, m_rowTop);
        m_cancel->hide();
        break;
    }
    (m_ok->isHidden() ? m_cancel : m_ok)->setFocus();
    // The timer runs from the initialisation, whatever the layout.
    SetTimer(kAutoCloseTimer, kAutoCloseMs);
}

void CMessageDlg::showEvent(QShowEvent* event)
{
    CQDDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    (m_ok->isHidden() ? m_cancel : m_ok)->setFocus();
}

void CMessageDlg::OnTimer(UINT id)
{
    // The timer runs in every layout, but it closes the dialog only in LayoutCancelAuto, and then
    // with 1, like OK.
    if (id == kAutoCloseTimer && m_autoClose) {
        KillTimer(kAutoCloseTimer);
        done(1);
    }
}

} // namespace uplevant
