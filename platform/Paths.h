#pragma once
// Per-user and per-process folders. Every folder returned here ends with "/".
// The environment is read at each call, so a process (or a test) that changes
// XDG_DATA_HOME / XDG_CONFIG_HOME sees the change at once.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

// $XDG_DATA_HOME/TolvaranPlanner/ (XDG_DATA_HOME defaults to ~/.local/share).
// The folder is created with mode 0700 when it does not exist yet, unless
// this process's claim holds the folder it took there elsewhere now (renamed
// aside while the planner runs). The path is returned even when it could not
// be created: the callers' file operations then fail and report it.
QString GetDataFolder();

// $XDG_CONFIG_HOME/DUNMARROW/registry.ini (XDG_CONFIG_HOME defaults to
// ~/.config): the file that stands in for the current user's registry keys.
// Nothing is created here; the ini writer creates the folder on first write.
QString GetRegistryStorePath();

// A folder private to this process under QDir::tempPath(), mode 0700, made on
// first use (and made again if something removed it) and removed at exit.
// Empty when it cannot be made.
QString GetPrivateTempFolder();
// Removes the private temporary folders that processes of this program left
// when they were killed: only folders of its own pattern, this user's, mode
// 0700, whose in-use marker no running process holds. Done once before this
// process makes its own.
void RemoveStalePrivateTempFolders();
// Leaves the private temporary folder in place at exit, for a program that
// was started from it and still runs.
void KeepPrivateTempFolder();

// The folder of the running executable.
QString GetProgramFolder();

// Where the user's own files are offered to be saved or looked for: the
// documents folder of the XDG user directories when it exists, else the
// home folder. Nothing is created.
QString GetDocumentsFolder();

// The names in folder that match pattern as a whole, case-sensitively: a
// regular expression, into which names are put escaped
// (QRegularExpression::escape). Sweeps find their own files only this way:
// a wildcard filter ignores case and reads "[" in a name as a set.
QStringList EntriesMatching(const QString& folder, const QString& pattern);
// The six random characters mkstemp and QTemporaryDir put for "XXXXXX".
inline constexpr const char* kRandomPartPattern = "[A-Za-z0-9]{6}";

// folder with one "/" at its end (added when it has none).
QString WithSlash(const QString& folder);

// Opens path only when it is a plain file (not a link, FIFO, device or
// folder), without blocking: -1 otherwise. flags: the access mode and any
// other open flags; O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC are added.
int OpenPlainFile(const QByteArray& path, int flags);
// Reads the open file fd from where it stands to its end a piece at a time
// and gives each line to line (without its "\n"; a last line without one
// too). A file of tens of megabytes is never held whole: memory touched for
// the first time costs far more than the reading. False on a read error.
bool ForEachLine(int fd, const std::function<void(QByteArrayView line)>& line);

// Creates one folder level with mode 0700 (its parents with the default mode).
// True when the folder exists afterwards.
bool MakePrivateFolder(const QString& folder);

// The one rule for every file the planner makes in a data folder (data
// files, their backups and dated copies, the log, attachments): read and
// write for the folder's group as well, in that group, when the group may
// write the folder and the file can be given that group; otherwise read and
// write for its owner alone (0600). A folder two logins share through their
// group stays theirs to share, whatever the umask, and nothing becomes open
// to a group that does not share the folder (the login's own group, in a
// group-writable folder without the set-group-id bit). fd: the new file,
// open; folderFd: its folder. True when the file is the group's.
bool GiveFolderFileMode(int fd, int folderFd);
bool GiveFolderFileMode(int fd, const QString& folder);
// The same for the file at path, in the folder it is in.
bool GiveFolderFileMode(const QString& path);
// The same rule for a file that copies another or may hold its text (a
// backup, a dated copy, a recovered data file, the log beside the data):
// never open to anyone the file at originalPath keeps out. The group gets
// at most what originalPath grants the folder's group, and nothing where
// originalPath is of another group. Without a file at originalPath, the
// rule for a new file.
bool GiveCopyFileMode(int fd, const QString& folder, const QString& originalPath);
// Creates one folder level inside a data folder (the attachment folder) by
// the same rule: 2770 in the parent's group where a file made in the parent
// would be the group's, else 0700. The data folder itself is never made
// here: without it, false (errno ENOENT). An existing folder is left as it
// is. True when the folder exists afterwards.
bool MakeFolderInDataFolder(const QString& folder);
