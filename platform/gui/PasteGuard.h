#pragma once
// A paste with nothing usable on the clipboard does nothing in every text
// field of the program.
//
// Qt 6.4's multi-line text controls read the first entry of the pasted
// data's format list without asking whether it has one; on X11 the
// clipboard answers with such an empty list when no program owns it (a
// fresh login, or the program that copied has quit), and the paste then
// ends the process. The guard watches the whole application and drops,
// before any field sees it, a paste (the paste keys, a middle click that
// pastes the selection, a drop, the paste entry of a field's own context
// menu) whose data carries no format.
//
// A paste of several lines into a single-line field (a line edit, an
// editable combo box) goes in as one line, each break a blank, as the
// field shows it: the field stores what it shows.

// Installs the guard on the application, once; later calls do nothing.
// Call it after the QApplication exists.
void InstallPasteGuard();
