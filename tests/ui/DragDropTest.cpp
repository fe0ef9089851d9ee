/*
 * Exercises the shared IDropTargetShare helpers on a bare widget rather than a list. CDropBox
 * forwards Qt's drag enter, move and drop events to them and reports drops to its parent with
 * column x / 100. Owner records the resulting UM_DROP_ITEM and copies the payload while the
 * pointer is valid. DragOnto sends enter, then sends drop only when enter was accepted. The tests
 * check that only the private type is accepted, that payload and column pass through unchanged,
 * and that an empty payload is accepted but sends nothing.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/DragDrop.h"

namespace {

// A drop target as the lists use it: column = x / 100.
class CDropBox : public QWidget
{
public:
    explicit CDropBox(QWidget* parent)
        : QWidget(parent)
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { IDropTargetShare::DragEnter(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { IDropTargetShare::DragMove(event); }
    void dropEvent(QDropEvent* event) override
    {
        // Integer division maps x 0..99 to column 0, so a drop at x 250 reports column 2.
        IDropTargetShare::Drop(event, parentWidget(), int(event->position().x()) / 100);
    }
};

class Owner : public uitest::CRecordingWidget
{
public:
    QByteArray seen;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == UM_DROP_ITEM)
            seen = *reinterpret_cast<const QByteArray*>(wParam); // valid during the call
        return CRecordingWidget::OnMessage(msg, wParam, lParam);
    }
};

// Delivers enter and drop; answers whether the enter was accepted.
bool DragOnto(QWidget* target, QMimeData* data, QPoint at)
{
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(target, &drop);
    return true;
}

TEST(DragDrop, PrivatePayloadPassesUnreadWithTheColumn)
{
    Owner owner;
    CDropBox box(&owner);
    box.resize(400, 100);
    // The length is explicit so the embedded zero bytes stay in the payload, which must arrive
    // byte for byte.
    const QByteArray payload("\x01\x00\x02payload", 10);
    std::unique_ptr<QMimeData> data(CreateDragItemMimeData(payload));
    EXPECT_EQ(QByteArray(kDragItemMimeType), QByteArray("application/x-trellane-dragitem"));
    ASSERT_TRUE(DragOnto(&box, data.get(), QPoint(250, 10)));
    const auto drops = owner.Of(UM_DROP_ITEM);
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops[0].lParam, LPARAM(2));
    EXPECT_EQ(owner.seen, payload);
}

TEST(DragDrop, OtherTypesAreRefusedAtEnterAndEmptyPayloadsSendNothing)
{
    Owner owner;
    CDropBox box(&owner);
    box.resize(400, 100);

    QMimeData text;
    text.setText("dragged text");
    EXPECT_FALSE(DragOnto(&box, &text, QPoint(10, 10)));

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
    EXPECT_FALSE(DragOnto(&box, &files, QPoint(10, 10)));

    std::unique_ptr<QMimeData> empty(CreateDragItemMimeData(QByteArray()));
    // The empty private payload is accepted at enter, but its drop sends no message of any kind to
    // the owner.
    EXPECT_TRUE(DragOnto(&box, empty.get(), QPoint(10, 10)));
    EXPECT_TRUE(owner.messages.isEmpty());
}

} // namespace
