#pragma once
// The program's parts that plug into the lower layers at start: the
// settings blocks of the display, the aspect sets and the symbol fonts, the
// exchange-file class, the horoscope kinds, the point colours, and the
// windows and dialogs of the subsystems above (their factories). Safe to
// call more than once.

void InstallProgramModules();
