// A paste with nothing on the clipboard (data without a single format, what
// X11 answers when no program owns the clipboard) leaves every kind of text
// field as it was and the program running; a paste with text still pastes.
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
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

// Opens the field's own context menu while the clipboard holds text, puts
// chosenWith on the clipboard (none: empties it) while the menu is open and
// chooses its paste entry.
void PasteFromContextMenu(QWidget* field, const QString* chosenWith = nullptr)
{
    const QString text = QStringLiteral("x");
    SetClipboard(&text);
    bool chosen = false;
    bool done = false;
    // The menu may run modal (exec) or be left open (popup): it is driven
    // from the event loop either way.
    QTimer::singleShot(0, [&chosen, &done, chosenWith] {
        done = true;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        SetClipboard(chosenWith);
        for (QAction* action : menu->actions()) {
            // A line edit's menu names no entry: its paste is known by its text.
            if (action->objectName() == QLatin1String("edit-paste")
                || action->text().section(u'\t', 0, 0) == QCoreApplication::translate("QLineEdit", "&Paste")) {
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

// Lines pasted into a single-line field, by every way a paste arrives, go in
// as one line (each break a blank, as the field shows it), so the field
// stores what it shows; a line edit's own paste of one line is unchanged.
TEST_F(EmptyPasteTest, LinesPastedIntoASingleLineFieldAreOneLine)
{
    const QString lines = QStringLiteral("붙여넣기 시험 paste 123\n둘째 줄\r\n셋째\u2029넷째");
    const QString line = QStringLiteral("붙여넣기 시험 paste 123 둘째 줄 셋째 넷째");
    QWidget host;
    host.resize(400, 300);
    auto* plain = new QLineEdit(&host);
    auto* common = new CCommonEditCtrl(&host);
    auto* combo = new QComboBox(&host);
    combo->setEditable(true);
    combo->move(0, 60);
    host.show();
    host.activateWindow();
    QApplication::setActiveWindow(&host);
    const auto keys = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [key, modifiers](QWidget* field) { QTest::keyClick(field, key, modifiers); };
    };
    const auto menu = [&lines](QWidget* field) { PasteFromContextMenu(field, &lines); };
    const auto drop = [&lines](QWidget* field) {
        QMimeData data;
        data.setText(lines);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(field, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(field, &event);
    };
    const auto middle = [&lines](QWidget* field) {
        SetClipboard(&lines, QClipboard::Selection);
        QTest::mouseClick(field, Qt::MiddleButton, {}, QPoint(5, 5));
    };
    const struct {
        const char* name;
        QWidget* field; // the widget that takes the keys
        QLineEdit* edit;
        std::function<void(QWidget*)> paste;
    } rows[] = {
        {"line edit, Ctrl+V", plain, plain, keys(Qt::Key_V, Qt::ControlModifier)},
        {"line edit, its menu", plain, plain, menu},
        {"line edit, a drop", plain, plain, drop},
        {"line edit, the middle button", plain, plain, middle},
        {"common edit control, Shift+Insert", common, common, keys(Qt::Key_Insert, Qt::ShiftModifier)},
        {"editable combo box, Ctrl+V", combo, combo->lineEdit(), keys(Qt::Key_V, Qt::ControlModifier)},
        {"editable combo box, its menu", combo->lineEdit(), combo->lineEdit(), menu},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.paste.target<decltype(middle)>() && !QGuiApplication::clipboard()->supportsSelection())
            continue; // no X selection on this platform
        r.edit->clear();
        r.field->setFocus();
        SetClipboard(&lines);
        r.paste(r.field);
        EXPECT_EQ(r.edit->text(), line);
    }
    // One line still pastes through the field's own paste, where the caret is.
    const QString one = QStringLiteral("하나");
    SetClipboard(&one);
    plain->setText(QStringLiteral("ab"));
    plain->setCursorPosition(1);
    QTest::keyClick(plain, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(plain->text(), QStringLiteral("a하나b"));
}
