#pragma once
// A syllable being composed by an input method (Hangul through IBus) ends
// in the field the user typed it in when the focus moves on: it is
// committed there once, while that field still has the focus, and the copy
// that the input method sends again when it is reset afterwards (by then
// to the field that took the focus) is dropped.
//
// Qt commits a composition on a focus change through the platform input
// context; IBus's then also commits it on the reset that follows, and that
// second commit arrives once the new field has the focus. Where the
// platform commits nothing, the composition would be lost with the focus;
// it is committed to its field here instead.
class QObject;

// Installs the watcher on the application, once; later calls do nothing.
// Call it after the QApplication exists.
void InstallInputMethodFocusCommit();
