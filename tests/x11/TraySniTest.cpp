// The tray of a StatusNotifierItem panel (KDE, Xfce's status notifier
// plugin, LXQt, waybar): the planner's icon is an item on the session bus
// and its menu is read and run by the panel over D-Bus (com.canonical.
// dbusmenu). Runs under with-sni-panel.sh, with a real lxqt-panel: the
// clicks are the X server's own (xdotool) on the panel's icon, and what the
// panel reads and sends over the bus is read and sent here the same way.
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDialog>
#include <QImage>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "FrameSession.h"
#include "X11Props.h"

// Named: the unity build puts this file beside the XEMBED tray's tests.
namespace traysni {

using framesession::kPatienceMs;
using framesession::WaitUntil;

// A call over the session bus, as the panel makes it. The planner answers
// from this very thread: the reply is waited for with its events running.
QDBusMessage Call(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(message, kPatienceMs);
    WaitUntil([&] { return call.isFinished(); });
    return call.reply();
}

QVariant Property(const QString& service, const QString& path, const QString& interface, const QString& name)
{
    const QDBusMessage reply = Call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {interface, name});
    return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
}

// One entry of an exported menu: its id, label, and whether it is enabled
// and shown.
struct SEntry
{
    int id = 0;
    QString label;
    bool enabled = true, visible = true;
};

QList<SEntry> ReadLayout(const QDBusArgument& layout)
{
    QList<SEntry> entries;
    // (ia{sv}av): the root, whose children are the entries.
    int rootId = 0;
    QVariantMap rootProperties;
    layout.beginStructure();
    layout >> rootId >> rootProperties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const auto argument = child.variant().value<QDBusArgument>();
        SEntry entry;
        QVariantMap properties;
        argument.beginStructure();
        argument >> entry.id >> properties;
        argument.endStructure();
        entry.label = properties.value(QStringLiteral("label")).toString();
        entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
        entry.visible = properties.value(QStringLiteral("visible"), true).toBool();
        if (properties.value(QStringLiteral("type")).toString() != QLatin1String("separator"))
            entries.append(entry);
    }
    layout.endArray();
    layout.endStructure();
    return entries;
}

QString WmStateOf(const QWidget* window)
{
    const QString said = x11test::XProp(window, "WM_STATE");
    const int at = said.indexOf(QStringLiteral("window state: "));
    return at < 0 ? QString() : said.mid(at + 14).section(QLatin1Char('\n'), 0, 0).trimmed();
}

class TrayOnSni : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("TRELLANE_TEST_SNI_PANEL"))
            GTEST_SKIP() << "needs a StatusNotifierItem panel on an X server (with-sni-panel.sh starts one)";
        m_session.Start();
        m_session.MakeFrame();
        ASSERT_TRUE(m_frame->GetTrayIcon());
        // The panel took the item in.
        ASSERT_TRUE(WaitUntil([this] {
            const QStringList items =
                Property(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("RegisteredStatusNotifierItems"))
                    .toStringList();
            if (items.size() != 1)
                return false;
            // "service/path" (or a service alone, at the usual path).
            const QString item = items.first();
            const qsizetype slash = item.indexOf(QLatin1Char('/'));
            m_service = slash < 0 ? item : item.left(slash);
            m_path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
            return true;
        }));
        m_menuPath = Property(m_service, m_path, kItem, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    }
    void TearDown() override { m_session.End(); }

    // The exported menu's entries, read as the panel reads them when it
    // opens the menu.
    QList<SEntry> Layout()
    {
        Call(m_service, m_menuPath, kMenu, QStringLiteral("AboutToShow"), {0});
        const QDBusMessage reply =
            Call(m_service, m_menuPath, kMenu, QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
            return {};
        return ReadLayout(reply.arguments().at(1).value<QDBusArgument>());
    }

    // The panel's window on the screen, as the X server has it (empty while
    // none is shown).
    static QRect PanelOnScreen()
    {
        QByteArray said;
        if (!x11test::XDoToolRan({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                                  QStringLiteral("lxqt-panel"), QStringLiteral("getwindowgeometry"),
                                  QStringLiteral("--shell")},
                                 nullptr, &said))
            return {};
        QMap<QByteArray, int> value;
        for (const QByteArray& line : said.split('\n'))
            if (const qsizetype equals = line.indexOf('='); equals > 0)
                value[line.left(equals)] = line.mid(equals + 1).toInt();
        return QRect(value.value("X"), value.value("Y"), value.value("WIDTH"), value.value("HEIGHT"));
    }

    // Where the panel shows the planner's icon, the only item of its bar:
    // what of the bar differs from its bare end (empty until the panel has
    // drawn the item).
    static QRect IconOnScreen()
    {
        const QRect panel = PanelOnScreen();
        if (panel.isEmpty())
            return {};
        const QImage bar = QGuiApplication::primaryScreen()
                               ->grabWindow(0, panel.x(), panel.y(), panel.width(), panel.height())
                               .toImage();
        QRect icon;
        for (int y = 0; y < bar.height(); ++y) {
            const QRgb bare = bar.pixel(bar.width() - 1, y);
            for (int x = 0; x < bar.width(); ++x)
                if (bar.pixel(x, y) != bare)
                    icon |= QRect(x, y, 1, 1);
        }
        return icon.isEmpty() ? QRect() : icon.translated(panel.topLeft());
    }

    // Presses a mouse button on the planner's icon in the panel, once the
    // panel shows it: the X server's own click, wherever the panel put it.
    void ClickIcon(int button)
    {
        QRect icon;
        ASSERT_TRUE(WaitUntil([&] { return !(icon = IconOnScreen()).isEmpty(); }))
            << "the panel (" << PanelOnScreen().width() << " x " << PanelOnScreen().height()
            << " on the screen) showed no icon";
        x11test::XDoTool({QStringLiteral("mousemove"), QString::number(icon.center().x()),
                          QString::number(icon.center().y()), QStringLiteral("click"), QString::number(button)});
    }

    QDialog* OpenDialogOnMinimisedWindow()
    {
        auto* dialog = new QDialog(m_frame);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->resize(300, 200);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog, 30000));
        m_frame->showMinimized();
        EXPECT_TRUE(WaitUntil([&] { return m_frame->isMinimized() && WmStateOf(m_frame) == "Iconic"; }));
        return dialog;
    }

    bool CameBackWith(QDialog* dialog)
    {
        return WaitUntil([&] {
            return m_frame->isVisible() && !m_frame->isMinimized() && WmStateOf(m_frame) == "Normal" &&
                   dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        });
    }

    const QString kItem = QStringLiteral("org.kde.StatusNotifierItem");
    const QString kMenu = QStringLiteral("com.canonical.dbusmenu");
    framesession::CFrameSession m_session;
    QPointer<CTrellaneFrame>& m_frame = m_session.m_frame;
    QString m_service, m_path, m_menuPath;
};

// The item offers the tray menu as its menu, with the entries and states
// the XEMBED tray's pop-up shows; a right click on the icon makes the panel
// open it (it asks the planner for it).
TEST_F(TrayOnSni, ThePanelOpensTheTrayMenu)
{
    ASSERT_FALSE(m_menuPath.isEmpty());
    EXPECT_NE(m_menuPath, QStringLiteral("/NO_DBUSMENU"));
    EXPECT_FALSE(Property(m_service, m_path, kItem, QStringLiteral("ItemIsMenu")).toBool());

    QStringList labels;
    for (const SEntry& entry : Layout()) {
        labels << entry.label;
        EXPECT_TRUE(entry.enabled && entry.visible) << entry.label.toStdString();
    }
    QStringList shown;
    for (QAction* action : m_frame->GetTrayMenu()->actions())
        if (!action->isSeparator())
            shown << action->text();
    EXPECT_EQ(labels, shown);
    EXPECT_EQ(labels, QStringList({QStringLiteral("열기"), QStringLiteral("업데이트"), QStringLiteral("종료")}));

    QSignalSpy opened(m_frame->GetTrayMenu(), &QMenu::aboutToShow);
    ASSERT_NO_FATAL_FAILURE(ClickIcon(3));
    EXPECT_TRUE(WaitUntil([&] { return opened.count() > 0; }));
    x11test::XDoTool({QStringLiteral("key"), QStringLiteral("Escape")});
}

// A modal dialog open on the minimised planner. The panel's click
// (Activate) brings the window back with its dialog on top; its menu's
// 종료 would end the program under the dialog: the window and its dialog
// come forward instead.
TEST_F(TrayOnSni, AClickAndTheMenusQuitBringTheWindowBackPastAModalDialog)
{
    bool ended = false;
    QObject::connect(m_frame, &CTrellaneFrame::programClosed, [&] { ended = true; });
    QPointer<QDialog> dialog = OpenDialogOnMinimisedWindow();
    ASSERT_NO_FATAL_FAILURE(ClickIcon(1));
    EXPECT_TRUE(CameBackWith(dialog));

    m_frame->showMinimized();
    ASSERT_TRUE(WaitUntil([&] { return m_frame->isMinimized() && WmStateOf(m_frame) == "Iconic"; }));
    int quit = 0;
    for (const SEntry& entry : Layout())
        if (entry.label == QStringLiteral("종료"))
            quit = entry.id;
    ASSERT_NE(quit, 0);
    Call(m_service, m_menuPath, kMenu, QStringLiteral("Event"),
         {quit, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(CameBackWith(dialog));
    EXPECT_FALSE(ended);
    EXPECT_FALSE(m_frame->IsCloseRequested());
    if (dialog)
        dialog->reject();
}

} // namespace traysni
