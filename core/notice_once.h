#pragma once
// A word to the user about what a file holds, said once in a run: after the
// event in hand (files are read inside drawings and list calculations, also
// off the main thread), and never twice in the same words.
#include <cstdint>
#include <string>

void NoticeOnce(const std::string& message, uint8_t type);

class TMyIniFile;

// Names once the values of a settings file that reading set aside (no
// number, or outside what the key allows), with the values that took their
// place, and forgets them.
void NoticeSetAside(TMyIniFile& ini);
