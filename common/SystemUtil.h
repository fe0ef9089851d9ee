#pragma once
// System queries and small file, clipboard and browser helpers.
#include <QString>

class QObject;

#include "platform/WinTypes.h"

// "Error Code No. [%d] Msg [%s] " for the current errno and its system text
// (line breaks removed). Read errno right away: nothing in between may
// change it.
QString GetLastErrorText();
// The same form for a given code and text (OpenSSL and other libraries that
// have their own error codes).
QString FormatErrorText(long code, const QString& message);

// The Windows version class the program once distinguished; this system
// always counts as the newest (10).
int GetWindowsVersion();

// How many threads, up to upTo, this process can have at once beside its
// own now: fewer where the user is near the process limit (RLIMIT_NPROC
// counts every thread of the user's processes). Those made to count are
// gone again, and counted no more, when it returns.
int SpareThreads(int upTo);

// FALSE only when the network information backend knows that there is no
// internet connection; TRUE when no backend exists or it cannot tell.
BOOL IsInternetConnected();

// Puts the text on the clipboard; FALSE without a GUI application or off the
// GUI thread.
BOOL CopyToClipboard(const QString& text);

// Makes path name a file that does not exist: folder + name + extension,
// then folder + name + "(2)" + extension, "(3)" ... The folder is the path's
// own unless one is given; folders end with "/".
void MakeUniqueFilePath(QString& path, const QString& folder = QString());

// Hands http, https and mailto addresses to the desktop's handler; every
// other scheme (file, javascript, custom handlers ...) is refused, since
// addresses also come from stored data. TRUE when the address was handed on.
BOOL OpenUrlInBrowser(const QString& url);
// The same; where the address is allowed but no program opens it (no
// browser, no xdg-open), an Error line and message 10646 with the address,
// to be opened by hand. TRUE when the address was handed on.
BOOL OpenUrlOrShowAddress(const QString& url, QObject* parent = nullptr);
