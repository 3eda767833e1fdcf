#pragma once
// Registers the RTF document writer: a writer bound to a rich-text editor
// loads each finished document into it.

void InstallRtfFileWriter();
