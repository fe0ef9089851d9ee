#pragma once
// Small helpers on windows and edit controls.
#include "platform/WinTypes.h"

#include <functional>

class QLineEdit;
class QString;
class QObject;
class QPlainTextEdit;
class QTextEdit;
class QWidget;

// The program's main window as the shell registered it; null until then and
// after that window is destroyed.
QWidget* GetMainWindow();
// Registers the main window (the shell does, once its frame exists); null
// clears it.
void SetMainWindow(QWidget* window);

// Gives each dialog and message box, as it is shown, the window it belongs
// to as its owner (its transient parent), and asks an X11 window manager to
// keep it off the taskbar: a dialog opened without a parent, or from a
// window that has closed since, would otherwise belong to no window of the
// program and get a taskbar entry of its own. The owner is the window of
// its parent while that is shown, else the window the user works in (the
// open modal dialog, else the active window), else the main window; with no
// window of the program shown, the dialog keeps its own entry. A window
// that the dialog owns, itself or through its owners, is never its owner.
// The owner is given when the program shows the dialog; restored from
// minimised, the dialog keeps the one it has. Installs a watcher on the
// application, once; later calls do nothing. Call it after the QApplication
// exists.
void InstallDialogOwners();
// The watcher also brings the open modal dialog forward, raised and active,
// whenever a window it blocks becomes active: a compositor may raise the
// window the user clicked over its dialog.
//
// The modal dialog that blocks the top-level window (null when none does).
QWidget* BlockingModal(const QWidget* window);
// The window a dialog about to be shown belongs to, as above; null when no
// window of the program is shown.
QWidget* DialogOwnerOf(const QWidget* dialog);

// Makes a pop-up a tool window of its owner's top-level window (of the main
// window without an owner): it has no taskbar entry of its own and stays
// with its owner. The window's other flags are kept. Call it before the
// window is shown.
void MakeToolWindowOf(QWidget* window, QWidget* owner);

// Sends WM_COMMAND to the window with the command id in the low word of
// wParam and the notification code in the high word, lParam 0, and returns
// the answer; 0 when the window is null.
LRESULT SendCommand(QObject* window, UINT id, UINT code);

// Whether the window exists. A Qt widget has its window for its whole life,
// so this is a null check: keep widgets that may go away in a QPointer and
// pass that, and a destroyed one reads as null.
BOOL HasSafeHwnd(const QWidget* window);

// Limits the text the user can enter to count characters (UTF-16 code units);
// 0 or less lifts the limit. Nothing happens for a null edit.
// A line edit takes the limit as its maximum length, which also cuts text the
// program sets. A text edit limits typing, pasting and inserted text and
// keeps what does not fit out, but text the program sets whole (setPlainText,
// setText, setHtml) is kept whole, as a multi-line edit control keeps text
// set with its window text. Such a text longer than the limit may be edited
// up to the length it was set with (a word replaced by another), and an
// input method's composition is not shown where it would not be kept.
void LimitEditText(QLineEdit* edit, int count);
void LimitEditText(QTextEdit* edit, int count);
void LimitEditText(QPlainTextEdit* edit, int count);
// The same for a box that stores a text other than its document's: length
// gives how many characters the box stores for the document positions
// [from, to) (a break stored as CR LF counts two). The limit is on the
// stored text; what does not fit is kept out of the new input only. Call
// it again to change the limit.
using TextLengthFn = std::function<int(int from, int to)>;
void LimitEditText(QPlainTextEdit* edit, int count, TextLengthFn length);

// Shows a path in a read-only field: from its start (where a path says the
// most), with the whole path as the field's tip.
void SetPathFieldText(QLineEdit* edit, const QString& path);
