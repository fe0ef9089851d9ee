// A paste with nothing on the clipboard (data without a single format, what
// X11 answers when no program owns the clipboard) leaves every kind of text
// field as it was and the program running; a paste with text still pastes.
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>

#include "DialogTestSupport.h"
#include "dialogs/ContentEdit.h"
#include "platform/gui/PasteGuard.h"
#include "schedulegrid/ScheduleEdit.h"
#include "ui/CommonEditCtrl.h"
#include "ui/EditListCtrl.h"

using namespace dlgtest;

namespace {

class CIdleListOwner : public IEditListOwner
{
public:
    void EndEdit(CEditListCtrl*) override {}
    void TakeEditFocus() override {}
};

void SetClipboard(const QString* text, QClipboard::Mode mode = QClipboard::Clipboard)
{
    auto* data = new QMimeData;
    if (text)
        data->setText(*text);
    QGuiApplication::clipboard()->setMimeData(data, mode);
}

QString TextOf(QWidget* field)
{
    if (auto* box = qobject_cast<QPlainTextEdit*>(field))
        return box->toPlainText();
    return qobject_cast<QLineEdit*>(field)->text();
}

// Opens the field's own context menu while the clipboard holds text, empties
// the clipboard while the menu is open and chooses its paste entry.
void PasteFromContextMenu(QWidget* field)
{
    const QString text = QStringLiteral("x");
    SetClipboard(&text);
    bool chosen = false;
    bool done = false;
    // The menu may run modal (exec) or be left open (popup): it is driven
    // from the event loop either way.
    QTimer::singleShot(0, [&chosen, &done] {
        done = true;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        SetClipboard(nullptr);
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String("edit-paste")) {
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            }
        }
        if (menu->isVisible())
            menu->close();
    });
    QWidget* target = field;
    if (auto* box = qobject_cast<QPlainTextEdit*>(field))
        target = box->viewport();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &event);
    for (int i = 0; i < 100 && !done; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(chosen);
}

} // namespace

class EmptyPasteTest : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // As the program installs it at start.
        InstallPasteGuard();
    }
};

TEST_F(EmptyPasteTest, EveryTextFieldIgnoresAPasteWithoutData)
{
    CSchedule s = Appointment();
    Open(&s, 1);
    QObject gridOwner;
    CIdleListOwner listOwner;
    QWidget host;
    host.resize(400, 300);
    host.show();
    auto* line = new CCommonEditCtrl(&host);
    auto* listEditor = new CEditListCtrl(0, 0, QString(), &listOwner, &host);
    auto* gridEditor = new CScheduleEdit(&host, &gridOwner, &gridOwner, false);
    auto* plain = new QPlainTextEdit(&host);
    const struct {
        const char* name;
        QWidget* field;
    } fields[] = {
        {"content box of the schedule dialog", m_dlg->findChild<CContentEdit*>()},
        {"line edit", line},
        {"list cell editor", listEditor},
        {"grid in-place editor", gridEditor},
        {"plain multi-line box", plain},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        ASSERT_NE(f.field, nullptr);
        f.field->window()->activateWindow();
        QApplication::setActiveWindow(f.field->window());
        f.field->setGeometry(QRect(10, 10, 200, 60));
        f.field->show();
        f.field->setFocus();
        QTest::keyClicks(f.field, QStringLiteral("abc"));
        const QString before = TextOf(f.field);
        ASSERT_TRUE(before.contains(QLatin1String("abc")));

        SetClipboard(nullptr);
        QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(f.field, Qt::Key_Insert, Qt::ShiftModifier);
        if (QGuiApplication::clipboard()->supportsSelection()) {
            SetClipboard(nullptr, QClipboard::Selection);
            QWidget* surface = qobject_cast<QPlainTextEdit*>(f.field) ? qobject_cast<QPlainTextEdit*>(f.field)->viewport()
                                                                      : f.field;
            QTest::mouseClick(surface, Qt::MiddleButton, {}, QPoint(5, 5));
        }
        EXPECT_EQ(TextOf(f.field), before);
        // The multi-line fields' own context menus (a line edit's paste reads
        // the clipboard's text and needs no guard).
        if (qobject_cast<QPlainTextEdit*>(f.field) && f.field->contextMenuPolicy() == Qt::DefaultContextMenu) {
            PasteFromContextMenu(f.field);
            EXPECT_EQ(TextOf(f.field), before);
        }

        // Text on the clipboard still pastes.
        const QString text = QStringLiteral("붙임");
        SetClipboard(&text);
        f.field->setFocus();
        QTest::keyClick(f.field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(TextOf(f.field).contains(text));
    }
}
