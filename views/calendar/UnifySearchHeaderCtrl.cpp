/*
 * A horizontal header for result lists that paints its own titles, separators and lines on a fixed
 * colour. It sends its notices to its owner, which is the parent of the list set with SetListCtrl;
 * until a list is set, Owner is null. A right click either opens the field menu (when the header
 * is not editable) or opens an edit box over the clicked title (when it is). The edit box is made
 * lazily by BeginEdit, and when Enter ends the edit, OnMessage passes the column and text on to
 * the owner.
 */
#include "views/calendar/UnifySearchHeaderCtrl.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/CommonEditCtrl.h"
#include "ui/MenuTable.h"

// Where the picture for an untitled column lies in the skin atlas, 12 by 15 pixels.
const QRect CUnifySearchHeaderCtrl::kEmptyTitleCell(1180, 0, 12, 15);

namespace {

constexpr int kMenuResource = 156;
constexpr int kFieldMenuPopup = 14;

} // namespace

CUnifySearchHeaderCtrl::CUnifySearchHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
    , CMessageTarget(this)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignCenter);
    setFont(theAppFont());
}

CUnifySearchHeaderCtrl::~CUnifySearchHeaderCtrl() = default;

void CUnifySearchHeaderCtrl::SetListCtrl(QAbstractItemView* list)
{
    m_list = list;
}

// A height of zero or less does not call setFixedHeight; it only stops sizeHint from overriding
// Qt's height.
void CUnifySearchHeaderCtrl::SetFixedHeight(int height)
{
    m_fixedHeight = height;
    if (height > 0)
        setFixedHeight(height);
    updateGeometry();
}

QSize CUnifySearchHeaderCtrl::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (m_fixedHeight > 0)
        size.setHeight(m_fixedHeight);
    return size;
}

QObject* CUnifySearchHeaderCtrl::Owner() const
{
    // m_list is a QPointer, so a destroyed list gives a null owner.
    return m_list ? m_list->parent() : nullptr;
}

QString CUnifySearchHeaderCtrl::SectionTitle(int section) const
{
    if (!model())
        return QString();
    return model()->headerData(section, orientation(), Qt::DisplayRole).toString();
}

// Does nothing unless the header is editable. The edit box is made once and then only hidden and
// given the current font each time. m_editReady stops OnRightButtonUp from running this again.
void CUnifySearchHeaderCtrl::BeginEdit()
{
    if (!m_editable)
        return;
    if (!m_edit) {
        m_edit = new CCommonEditCtrl(this);
        m_edit->setObjectName(QString::number(IDC_TITLE_EDIT));
        m_edit->setAlignment(Qt::AlignCenter);
        m_edit->SetHideOnLeave(TRUE);
        m_edit->SetOwner(this);
    }
    m_edit->hide();
    m_edit->setFont(font());
    m_editReady = true;
}

// Sections are walked in visual order, and hidden ones are skipped. total records the right edge
// of every visible section, including those outside the dirty rectangle, so the bottom line always
// spans all of them. An untitled 60 by 20 section draws its picture at left+24, top+2. Each
// section gets a two-pixel separator at its left edge, shadow then highlight, inset 2 pixels from
// the top and bottom.
void CUnifySearchHeaderCtrl::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(theAppFont());
    const QRect client = viewport()->rect();
    painter.fillRect(client, ColorFromRef(kBackColor));
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    int total = 0;
    for (int visual = 0; visual < count(); ++visual) {
        const int section = logicalIndex(visual);
        if (isSectionHidden(section))
            continue;
        const QRect item(sectionViewportPosition(section), 0, sectionSize(section), client.height());
        total = qMax(total, item.right() + 1);
        if (!item.intersects(event->rect()))
            continue;
        const QString title = SectionTitle(section);
        if (title.isEmpty()) {
            const QPoint at(item.left() + (item.width() - kEmptyTitleCell.width()) / 2,
                            item.top() + (item.height() - kEmptyTitleCell.height()) / 2);
            CSkinContext::Current().Atlas().DrawCell(painter, at, kEmptyTitleCell);
        } else {
            painter.setPen(ColorFromRef(kTextColor));
            painter.drawText(item, Qt::AlignCenter | Qt::TextSingleLine, title);
        }
        painter.setPen(shadow);
        painter.drawLine(item.left(), item.top() + 2, item.left(), item.bottom() - 2);
        painter.setPen(highlight);
        painter.drawLine(item.left() + 1, item.top() + 2, item.left() + 1, item.bottom() - 2);
    }
    painter.setPen(shadow);
    // With no visible section, no bottom line and no top line are drawn.
    if (total > 0) {
        painter.drawLine(0, client.bottom(), total - 1, client.bottom());
        if (m_topLine)
            painter.drawLine(0, 0, total - 1, 0);
    }
}

void CUnifySearchHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        PostMessage(Owner(), UM_EDIT_KILLFOCUS, 0, 0);
    QHeaderView::mousePressEvent(event);
}

void CUnifySearchHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // A right release is handled and accepted here and never reaches QHeaderView.
    if (event->button() == Qt::RightButton) {
        OnRightButtonUp(event->position().toPoint());
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

// On a header that is not editable, the menu appears only if the field menu is on, and its
// commands go to the owner widget. On an editable header, the visible section under the point is
// found. Column 0 only hides the edit box. Any other column gets the edit box placed 2 pixels
// inside the section, filled with its title and focused; that column is recorded for the later
// UM_EDIT_RETURN.
void CUnifySearchHeaderCtrl::OnRightButtonUp(const QPoint& pos)
{
    if (!m_editable) {
        if (!m_fieldMenu)
            return;
        QMenu* menu = CreateTableMenu(kMenuResource, kFieldMenuPopup, this);
        if (!menu)
            return;
        if (auto* owner = qobject_cast<QWidget*>(Owner()))
            RouteMenuCommands(menu, owner);
        // m_menu is a QPointer, so it becomes null once the menu is destroyed.
        m_menu = menu;
        menu->popup(viewport()->mapToGlobal(pos));
        return;
    }
    // The item under the point, walking the items in order.
    int column = -1;
    QRect item;
    for (int visual = 0; visual < count(); ++visual) {
        const int section = logicalIndex(visual);
        const QRect r(sectionViewportPosition(section), 0, sectionSize(section), viewport()->height());
        if (!isSectionHidden(section) && r.contains(pos)) {
            column = section;
            item = r;
            break;
        }
    }
    if (column < 0)
        return;
    if (!m_editReady)
        BeginEdit();
    if (column == 0) {
        m_edit->hide();
        return;
    }
    m_edit->setGeometry(item.adjusted(2, 2, -2, -2));
    m_edit->setText(SectionTitle(column));
    m_edit->show();
    m_edit->setFocus(Qt::MouseFocusReason);
    m_editedColumn = column;
    PostMessage(Owner(), UM_EDIT_KILLFOCUS, 0, 0);
}

LRESULT CUnifySearchHeaderCtrl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_EDIT_RETURN) {
        // The edit reports with wParam 0; the owner also learns the column.
        return SendMessage(Owner(), UM_EDIT_RETURN, WPARAM(&m_editedColumn), lParam);
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}
