#pragma once
// Bringing a window of the program to the front where the desktop decides
// who gets the keyboard focus.
//
// A compositor (and an X11 window manager that prevents focus stealing)
// gives the focus only to a program that shows it was asked for: by an
// activation token that a launcher, a panel or the focused program made
// from the user's own input. A launcher hands a new process its token in
// the environment; a second start hands it on to the running planner.
#include <QString>

class QWidget;
class QWindow;

// The activation token this process was started with: XDG_ACTIVATION_TOKEN
// (Wayland's), else DESKTOP_STARTUP_ID (X11's startup notification); empty
// without one. Read from the environment at the first call, which comes
// before the QApplication is made: Qt's X11 platform removes
// DESKTOP_STARTUP_ID from the environment as it starts.
QString LaunchActivationToken();

// A new activation token from the Wayland compositor, made with the
// window given (the program's focused one, say: a compositor trusts a
// token made with the window the user works in); empty elsewhere and where
// the compositor gives none. A launcher or a panel hands such a token to
// what it starts or shows.
QString RequestActivationToken(QWindow* with);

// Raises the window and asks for the keyboard focus for it, with token when
// one is given (it is used once): on Wayland through the compositor's
// activation protocol (xdg-activation; without a token, with one the
// program asks for itself, which a compositor may grant less readily), on
// X11 with the token's time in the activation request. Where nothing could
// be asked, a window that is still not active a moment later asks for the
// user's attention.
void ActivateWindowWith(QWidget* window, const QString& token);

