/*
 * Implements the shared frame of the small record dialogs. The constructor makes the skinned
 * buttons and the save shortcuts, and PlaceButtons positions the buttons once the derived dialog
 * knows its size. OnOK asks the data-folder gate, then the derived SaveRecord, before closing with
 * IDOK. Enter handling goes through one event filter, where swallowing Enter takes precedence over
 * moving the focus.
 */
#include "dialogs/TextRecordDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>

#include "platform/DataFolderWriteGate.h"
#include "platform/gui/SkinContext.h"
#include "ui/ImageRgnButton.h"

namespace {

constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 20;
constexpr int kButtonBottomGap = 30;
constexpr int kSkinSave = 4;
constexpr int kTextRecordDlgSkinCancel = 6;

} // namespace

CTextRecordDlg::CTextRecordDlg(QWidget* parent, int newRecord)
    : CQDDialog(parent)
    , m_newRecord(newRecord)
    , m_ok(new CImageRgnButton(this, IDOK))
    , m_cancel(new CImageRgnButton(this, IDCANCEL))
{
    m_ok->setObjectName(QString::number(IDOK));
    m_cancel->setObjectName(QString::number(IDCANCEL));
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    m_ok->SetImage(kSkinSave, colorIndex);
    m_cancel->SetImage(kTextRecordDlgSkinCancel, colorIndex);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::ALT | Qt::Key_S)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // Both shortcuts go through OnOK, so they pass the same gate and SaveRecord as the button.
        connect(shortcut, &QShortcut::activated, this, [this] { OnOK(); });
    }
}

void CTextRecordDlg::PlaceButtons(int cancelFromRight, int okFromRight)
{
    const int top = height() - kButtonBottomGap;
    m_cancel->setGeometry(width() - cancelFromRight, top, kButtonWidth, kButtonHeight);
    m_ok->setGeometry(width() - okFromRight, top, kButtonWidth, kButtonHeight);
}

void CTextRecordDlg::SetEnterAsTab(const QList<QWidget*>& widgets)
{
    m_enterAsTab = widgets;
    for (QWidget* w : widgets)
        w->installEventFilter(this);
}

void CTextRecordDlg::SwallowEnter()
{
    m_swallowEnter = true;
    // The filter is installed on the dialog and on each child that exists now. Widgets created
    // later are not filtered.
    installEventFilter(this);
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

void CTextRecordDlg::paintEvent(QPaintEvent* event)
{
    CQDDialog::paintEvent(event);
    if (!m_menuBackground)
        return;
    QPainter painter(this);
    // The fill leaves a one-pixel border and the caption strip untouched. It is drawn after the
    // base paint, so it covers the base background.
    const QRect client = rect().adjusted(1, kCaptionHeight, -1, -1);
    painter.fillRect(client, QApplication::palette("QMenu").color(QPalette::Window));
}

void CTextRecordDlg::keyPressEvent(QKeyEvent* event)
{
    if (m_swallowEnter && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        return;
    CQDDialog::keyPressEvent(event);
}

void CTextRecordDlg::OnOK()
{
    // A data folder out of reach (a pulled drive, a share that does not
    // answer) or taken over keeps the dialog, and what was typed, before
    // anything is handed back to be written.
    if (CDataFolderWriteGate::MaySave() && SaveRecord())
        CQDDialog::OnOK();
}

bool CTextRecordDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && m_swallowEnter)
            return true;
        // Only unmodified Enter moves the focus; Shift+Enter or Ctrl+Enter continue to the base
        // filter.
        if (enter && key->modifiers() == Qt::NoModifier && m_enterAsTab.contains(qobject_cast<QWidget*>(watched))) {
            focusNextChild();
            return true;
        }
    }
    return CQDDialog::eventFilter(watched, event);
}
