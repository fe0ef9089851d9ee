#pragma once
// A syllable being composed by an input method (Hangul through IBus) ends
// in the field the user typed it in when the focus moves on: it is
// committed there once, while that field still has the focus, and the copy
// that the input method sends again when it is reset afterwards (by then
// to the field that took the focus) is dropped. A click or a drag inside
// the composing field ends it the same way: once, where it was typed, with
// the caret where the click put it.
//
// Qt commits a composition on a focus change, and on a click that moves the
// caret, through the platform input context; IBus's then also commits it on
// the reset that follows, and that second commit arrives once the new field
// has the focus or the caret has moved. Where the platform commits nothing,
// the composition would be lost with the focus; it is committed to its
// field here instead.
class QObject;

// Installs the watcher on the application, once; later calls do nothing.
// Call it after the QApplication exists.
void InstallInputMethodFocusCommit();
