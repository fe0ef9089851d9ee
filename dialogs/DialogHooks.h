#pragma once
// Fills the shell's slots with the dialogs of this folder.
void InstallDialogHooks();
