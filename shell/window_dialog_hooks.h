#pragma once
// The shell's dialogs behind the buttons and keys of the windows below it:
// the event list, the details window and the map ask for the aspect orbs,
// the point selection, the font, the sensitive points and the fixed stars
// through hooks that are filled here.

void InstallWindowDialogHooks();
