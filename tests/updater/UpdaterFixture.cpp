/*
 * Builds and tears down each updater run's scratch tree under the private test root.
 * SetUpTestSuite makes the two certificates once per suite. SetUp lays out a program folder
 * holding the stub planner, the grid library and Version.txt, starts fresh trusted and untrusted
 * servers on one served folder, and writes the registry values. Publish writes served files
 * together with the Uplevant.xml list. The stub planner appends lines to the marker file named by
 * STUB_PLANNER_MARKER, which Marker, CountMarker and WaitForMarker read. Snapshot and Sha256Sum
 * give comparable views of folders and files, and TearDown stops any planner before deleting the
 * tree.
 */
#include "UpdaterFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

#include "common/QDRegistry.h"
#include "platform/InstanceChannel.h"
#include "support/TestSupport.h"

namespace updatertest {

// Shared by every test of the suite: the certificates live for the whole suite, while SetUp
// replaces both servers on each call.
Certificate UpdaterRun::s_trusted;
Certificate UpdaterRun::s_untrusted;
std::unique_ptr<CUpdateServer> UpdaterRun::s_server;
std::unique_ptr<CUpdateServer> UpdaterRun::s_untrustedServer;

namespace {

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first. Returns false on an open failure or a short write. Sets
// permissions after the close and only when perms is non-empty, so the default leaves whatever
// mode the file was created with or already had.
bool WriteAll(const QString& path, const QByteArray& bytes, QFile::Permissions perms = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    if (perms)
        f.setPermissions(perms);
    return true;
}

} // namespace

// Uses the sha256sum command; the first 64 characters of its output are the hex digest. If the
// command does not run, the string is empty.
QString Sha256Sum(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {path});
    p.waitForFinished(30000);
    return QString::fromLatin1(p.readAllStandardOutput().left(64));
}

QMap<QString, QString> Snapshot(const QString& folder)
{
    QMap<QString, QString> files;
    // Hidden and system entries are listed too, so dot folders and their files count; folders
    // themselves never become keys, only the files found while descending.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // lstat, not stat, so a symlink reports its own mode. The mask keeps the permission,
        // setuid, setgid and sticky bits, printed in octal: mode 0750 becomes "750".
        struct stat st = {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        // Key is the path relative to folder; value is "<octal mode> <hex sha256>", e.g. "644 "
        // followed by 64 hex digits. Two snapshots compare equal only if every file keeps its
        // name, mode and bytes.
        files.insert(QDir(folder).relativeFilePath(path),
                     QString::number(st.st_mode & 07777, 8) + u' ' +
                         QString::fromLatin1(QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex()));
    }
    return files;
}

// Patches the version block inside the built stub planner: QDVERSIONINFO, a NUL, then the
// FileVersion text. The block is replaced only when the new text has the same length, so no offset
// in the binary moves. "2, 3, 0, 1" has the same 10 characters as "2, 3, 0, 0" and is swapped in;
// a longer or shorter version, or a binary without the block, returns the bytes unchanged.
QByteArray StubPlannerBytes(const QString& fileVersion)
{
    QByteArray bytes = ReadAll(QStringLiteral(STUB_PLANNER_PATH));
    const QByteArray from = QByteArray("QDVERSIONINFO") + '\0' + "FileVersion=2, 3, 0, 0";
    const QByteArray to = QByteArray("QDVERSIONINFO") + '\0' + "FileVersion=" + fileVersion.toLatin1();
    const qsizetype at = bytes.indexOf(from);
    if (at >= 0 && to.size() == from.size())
        bytes.replace(at, from.size(), to);
    return bytes;
}

// A certificate failure is not fatal here; SetUp's assertion reports it in every test.
void UpdaterRun::SetUpTestSuite()
{
    const QString certs = testsupport::PrivateRoot() + QStringLiteral("/certs");
    QDir().mkpath(certs);
    s_trusted = MakeCertificate(certs, QStringLiteral("trusted"));
    s_untrusted = MakeCertificate(certs, QStringLiteral("untrusted"));
}

void UpdaterRun::TearDownTestSuite()
{
    s_server.reset();
    s_untrustedServer.reset();
}

void UpdaterRun::SetUp()
{
    ASSERT_TRUE(s_trusted.ok && s_untrusted.ok) << "the openssl command could not make the test certificates";
    // Static, so every SetUp call, including the repeated ones made inside row loops, gets a fresh
    // folder: the third call uses run3.
    static int serial = 0;
    m_root = testsupport::PrivateRoot() + QStringLiteral("/run%1").arg(++serial);
    m_prog = m_root + QStringLiteral("/prog/");
    m_served = m_root + QStringLiteral("/served");
    m_marker = m_root + QStringLiteral("/marker.txt");
    QDir().mkpath(m_prog);
    QDir().mkpath(m_served + QStringLiteral("/TEST"));
    // outside/x sits beside prog, so a list name that climbs out of the program folder can be
    // checked to leave it untouched.
    ASSERT_TRUE(WriteAll(m_root + QStringLiteral("/outside/x"), "outside"));
    // Flags give mode 0750: owner rwx, group rx, others nothing.
    ASSERT_TRUE(WriteAll(m_prog + QStringLiteral("Trellane"), StubPlannerBytes(),
                         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QDSCHEDULECTRL2_PATH), m_prog + QStringLiteral("libQDScheduleCtrl2.so")));
    ASSERT_TRUE(WriteAll(m_prog + QStringLiteral("Version.txt"), "8 bytes!"));
    // Exported before any planner or updater starts, so every child this run launches, including
    // scripts from the list, sees this run's marker path.
    qputenv("STUB_PLANNER_MARKER", QFile::encodeName(m_marker));
    // Each test serves its own folder.
    s_server = std::make_unique<CUpdateServer>(s_trusted, m_served);
    s_untrustedServer = std::make_unique<CUpdateServer>(s_untrusted, m_served);
    // Points the updater at the trusted server and its certificate, cuts the stall bound to 2 s
    // and the close wait to 1 s, and clears the elevation launcher; tests override single values
    // after SetUp.
    SetRegistry(QStringLiteral("UpdateServer"), s_server->Address());
    SetRegistry(QStringLiteral("UpdateCAFile"), s_trusted.certPath);
    SetRegistry(QStringLiteral("UpdateStallSeconds"), QStringLiteral("2"));
    SetRegistry(QStringLiteral("UpdateCloseWaitSeconds"), QStringLiteral("1"));
    SetRegistry(QStringLiteral("UpdateElevation"), QString());
}

void UpdaterRun::TearDown()
{
    // Stopped before the tree goes, since the planner runs from m_prog and holds the instance lock
    // the next test's planner needs.
    StopPlanner();
    // Each run copies the program and its libraries; keep the disk use flat.
    QDir(m_root).removeRecursively();
}

void UpdaterRun::SetRegistry(const QString& name, const QString& value)
{
    // Every value goes under the one fixed key. A failed write fails the test, but ASSERT in a
    // void helper only returns from the helper.
    CQDRegistry key;
    key.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV"));
    ASSERT_EQ(key.SetString(name, value), ERROR_SUCCESS);
}

void UpdaterRun::Publish(const QList<ListEntry>& entries, const QString& sub)
{
    // Only names that stay directly inside folder (no slash, not empty, no newline, not "..") are
    // written as files. Every other name still goes into the list.
    const QString folder = sub.isEmpty() ? m_served : m_served + u'/' + sub;
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UPLEVANT>\n");
    for (const ListEntry& e : entries) {
        QString hash = e.hash;
        if (!e.name.contains(u'/') && !e.name.isEmpty() && !e.name.contains(u'\n') && e.name != QLatin1String("..")) {
            const QString path = folder + u'/' + e.name;
            WriteAll(path, e.content);
            // An empty hash asks for the written file's real digest.
            if (hash.isEmpty())
                hash = Sha256Sum(path);
        }
        // "-", or a hash still empty (unsafe name, or sha256sum gave nothing), gives a bare
        // <FILE>. Any other value is written verbatim as the SHA256 attribute, so a test can list
        // a wrong one.
        xml += hash == QLatin1String("-") || hash.isEmpty() ? QStringLiteral("<FILE>")
                                                            : QStringLiteral("<FILE SHA256=\"%1\">").arg(hash);
        // Only the name is HTML-escaped; ver, date and comp go in raw, and REG is written as 0.
        xml += QStringLiteral("<NAME>%1</NAME><VER>%2</VER><REG>0</REG><DATE>%3</DATE><EXEC>%4</EXEC><TMP>%5</TMP>"
                              "<COMP>%6</COMP><ELE>%7</ELE></FILE>\n")
                   .arg(e.name.toHtmlEscaped(), e.ver, e.date, QString::number(e.exec), QString::number(e.tmp),
                        e.comp, QString::number(e.ele));
    }
    xml += QStringLiteral("</UPLEVANT>\n");
    WriteAll(folder + QStringLiteral("/Uplevant.xml"), xml.toUtf8());
}

void UpdaterRun::StartPlanner(bool ignoreClose)
{
    // The ignore file sits beside the marker and is removed again by StopPlanner.
    if (ignoreClose)
        WriteAll(m_marker + QStringLiteral(".ignore"), "1");
    // Counted before launch, so the wait needs one ready line more than before, not just one, when
    // an earlier planner already wrote one.
    const int before = CountMarker(QStringLiteral("ready"));
    // Detached, so the planner outlives this call and the updater can close and restart it; it
    // runs with the program folder as its working folder.
    ASSERT_TRUE(QProcess::startDetached(m_prog + QStringLiteral("Trellane"), {}, m_prog));
    ASSERT_TRUE(WaitForMarker(QStringLiteral("ready"), before + 1));
}

QStringList UpdaterRun::Marker() const
{
    // Empty lines are dropped, and a missing marker gives an empty list, so every count starts at
    // zero.
    return QString::fromUtf8(ReadAll(m_marker)).split(u'\n', Qt::SkipEmptyParts);
}

int UpdaterRun::CountMarker(const QString& prefix) const
{
    int n = 0;
    for (const QString& line : Marker())
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

bool UpdaterRun::WaitForMarker(const QString& prefix, int count, int timeoutMs) const
{
    // Polls while processing events until count lines with prefix exist; false once timeoutMs
    // passes.
    return QTest::qWaitFor([&] { return CountMarker(prefix) >= count; }, timeoutMs);
}

void UpdaterRun::StopPlanner()
{
    // The ignore file goes before any close request below is sent.
    QFile::remove(m_marker + QStringLiteral(".ignore"));
    // A planner the updater started again may not hold the lock yet; asking the
    // lock alone would miss it, and it would then refuse the next test's planner.
    // A planner that never gets ready is left to the lock's loop below.
    (void)QTest::qWaitFor([&] { return CountMarker(QStringLiteral("ready")) + CountMarker(QStringLiteral("second")) >=
                                       CountMarker(QStringLiteral("start")); },
                          60000);
    const QString folder = CInstanceChannel::DefaultFolder();
    // Up to 50 rounds. Each round sends MAINAPP_CLOSE with a 500 ms bound, then waits up to 1 s
    // for the lock to be released, so a planner that never closes costs roughly 75 s before the
    // loop ends.
    for (int i = 0; i < 50 && CInstanceChannel::IsLockHeld(folder); ++i) {
        CInstanceChannel::SendRequest(CInstanceChannel::EncodeText(QStringLiteral("MAINAPP_CLOSE")), folder, 500);
        (void)QTest::qWaitFor([&] { return !CInstanceChannel::IsLockHeld(folder); }, 1000);
    }
}

int UpdaterRun::RunUplevant(const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.setWorkingDirectory(m_prog);
    // Output goes straight to the test's console.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(m_prog + QStringLiteral("Uplevant"), args);
    // A run that outlasts timeoutMs is killed and, like a crash, reported as -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace updatertest
