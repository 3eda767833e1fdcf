#pragma once

// Start and run the program; returns the exit code of the message loop.
int RunDalvos(int argc, char** argv);

// Catches SIGTERM and SIGINT from the first moment of the run; the signal is
// acted on once the message loop runs (InstallQuitOnSignal).
void InstallSignalHandlers();

// A session that ends (logout, kill) sends SIGTERM or SIGINT: the program then
// leaves its message loop normally so that settings are written back.
void InstallQuitOnSignal();
