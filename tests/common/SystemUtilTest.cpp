/*
 * Checks the system helpers against real effects: files written into fresh folders for unique-name
 * picking, the errno left by a failing open for the error text, URL handlers registered with Qt's
 * desktop services to catch what would be opened, and the application clipboard. The recorder is a
 * QObject with a slot, so QDesktopServices can reach it by name. Its handlers are set before the
 * calls and unset afterwards.
 */
#include "common/SystemUtil.h"

#include "FileTestUtil.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>

using namespace filetest;

namespace {

// Records the addresses the desktop would have opened.
class CUrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Each URL handed to Open, as text, in call order; the test clears it before each case.
    QStringList opened;
public slots:
    // Declared as a slot because setUrlHandler calls its handler by method name through the
    // meta-object system, which the moc include at the end of the file provides.
    void Open(const QUrl& url) { opened.append(url.toString()); }
};

} // namespace

TEST(SystemUtil, MakeUniqueFilePathCountsFromTwo)
{
    const QString a = FreshFolder(QStringLiteral("unique-a"));
    const QString other = FreshFolder(QStringLiteral("unique-other"));
    ASSERT_TRUE(WriteAll(a + QStringLiteral("b.txt"), "1"));
    ASSERT_TRUE(WriteAll(a + QStringLiteral("b(2).txt"), "2"));

    // b.txt and b(2).txt both exist, so the first free name is b(3).txt: numbering starts at 2 and
    // moves past names already taken.
    QString path = a + QStringLiteral("b.txt");
    MakeUniqueFilePath(path);
    EXPECT_EQ(path, a + QStringLiteral("b(3).txt"));

    // c.tar.gz does not exist in the folder, so the path comes back unchanged.
    path = a + QStringLiteral("c.tar.gz");
    MakeUniqueFilePath(path);
    EXPECT_EQ(path, a + QStringLiteral("c.tar.gz"));

    // With a folder given, only the file name of the path is used.
    path = QStringLiteral("/elsewhere/b.txt");
    MakeUniqueFilePath(path, a);
    EXPECT_EQ(path, a + QStringLiteral("b(3).txt"));
    // The folder other holds no b.txt, so the name needs no number there even though it is taken
    // in a.
    path = a + QStringLiteral("b.txt");
    MakeUniqueFilePath(path, other);
    EXPECT_EQ(path, other + QStringLiteral("b.txt"));
}

TEST(SystemUtil, LastErrorTextAfterMissingFile)
{
    // Opening a path under a missing directory fails and leaves errno as ENOENT, which
    // GetLastErrorText then reads.
    EXPECT_LT(::open("/nonexistent/trellane/file", O_RDONLY), 0);
    // The text has a fixed layout: the code in brackets, then the system's message for it, ending
    // in a space.
    EXPECT_EQ(GetLastErrorText(), QStringLiteral("Error Code No. [2] Msg [No such file or directory] "));
}

TEST(SystemUtil, OnlyWebAndMailAddressesAreOpened)
{
    CUrlRecorder recorder;
    // Every scheme the cases use gets the recorder as handler. An address that OpenUrlInBrowser
    // passes on is recorded instead of reaching the desktop, and a rejected one shows up as no
    // call.
    const char* schemes[] = {"http", "https", "mailto", "file", "javascript", "ftp", "smb", "x-custom"};
    for (const char* scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "Open");

    const struct
    {
        const char* url;
        bool opened;
    } cases[] = {
        {"file:///etc/passwd", false},
        {"https://example.org", true},
        {"HTTP://example.org/a?b=c", true},
        {"mailto:someone@example.org", true},
        {"javascript:alert(1)", false},
        {"ftp://example.org/f", false},
        {"smb://host/share", false},
        {"x-custom:run", false},
        {"https://", false},
        {"/etc/passwd", false},
        {"", false},
    };
    // Both results are checked: a rejected address must return FALSE and not reach the handler,
    // and an accepted one, upper-case scheme included, reaches it exactly once; a bare scheme with
    // no host is rejected.
    for (const auto& c : cases) {
        recorder.opened.clear();
        EXPECT_EQ(OpenUrlInBrowser(QString::fromLatin1(c.url)), c.opened ? TRUE : FALSE) << c.url;
        EXPECT_EQ(recorder.opened.size(), c.opened ? 1 : 0) << c.url;
    }
    // Removing the handlers keeps the recorder, a local object, from being called after the test
    // ends.
    for (const char* scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

TEST(SystemUtil, CopyToClipboard)
{
    // Reading back through QGuiApplication::clipboard needs a GUI application object to exist when
    // this runs.
    EXPECT_TRUE(CopyToClipboard(QStringLiteral("일정 복사")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("일정 복사"));
}

#include "SystemUtilTest.moc"
