/*
 * Shows release notes in a fixed 420x320 dialog, in a read-only text box above a single OK button
 * that ends exec with 1. LoadNotes fills the box before the dialog is shown, and showEvent then
 * puts focus on the button.
 */
#include "updater/VersionInfo.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "updater/ImageRgnButton.h"

namespace uplevant {

CVersionInfo::CVersionInfo(QWidget* parent)
    : CQDDialog(parent)
{
    SetTitle(QStringLiteral("Trellane 최신버전 안내"));
    setFixedSize(420, 320);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("1008"));
    m_edit->setReadOnly(true);
    m_edit->setFont(CreateFontFromString(137, 12, 400));
    // The box keeps a 14 pixel side margin (392 wide) and starts 12 pixels below the caption.
    m_edit->setGeometry(14, kCaptionHeight + 12, width() - 28, height() - kCaptionHeight - 60);
    m_ok = new CImageRgnButton(this);
    m_ok->setObjectName(QStringLiteral("1009"));
    m_ok->SetImage(2, QRect(0, 0, 50, 20));
    // The OK button is centred: (420 - 50) / 2 = 185, and it sits at y 286.
    m_ok->move((width() - 50) / 2, height() - 34);
    connect(m_ok, &QAbstractButton::clicked, this, [this] { done(1); });
}

int CVersionInfo::LoadNotes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // At most kMaxBytes are read. A file shorter than kMinBytes returns 0 and leaves the box and
    // Notes() unchanged.
    const QByteArray bytes = file.read(kMaxBytes);
    if (bytes.size() < kMinBytes)
        return 0;
    m_notes = QString::fromUtf8(bytes);
    m_edit->setPlainText(m_notes);
    QTextCursor cursor = m_edit->textCursor();
    // Selects the second character, from position 1 to 2, each clamped to the text length. Its
    // ensureCursorVisible call keeps the view at the top.
    cursor.setPosition(std::min<int>(1, m_notes.size()));
    cursor.setPosition(std::min<int>(2, m_notes.size()), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
    m_edit->ensureCursorVisible();
    return 1;
}

void CVersionInfo::showEvent(QShowEvent* event)
{
    CQDDialog::showEvent(event);
    // Focus moves to OK, so keys go to the button rather than the text box.
    m_ok->setFocus();
}

} // namespace uplevant
