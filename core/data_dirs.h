#pragma once
// The data folders of the settings and the data-file table.
//
// Every data file is addressed by a numeric id that DataFilePath maps to a
// configured folder and a fixed file name. The folders live in section
// "Verzeichnisse" of the main INI file. On this system the main INI is the
// first existing ".INI" argument of the command line, else
// $XDG_CONFIG_HOME/DALVOS/DALVOS.ini; the writable folders default to
// $XDG_DATA_HOME/DALVOS/<folder>, the folders of shipped read-only data (the
// ephemeris and the atlas) to the installed resources folder. With an INI
// named on the command line every folder defaults to the INI's own folder,
// as on the system the files come from.
//
// Folders are kept with a trailing "/"; "\" and drive letters in stored
// folders are read as "/" and dropped.

#include <cstdint>
#include <string>
#include <vector>

// The nine data folders, in the order of section "Verzeichnisse".
enum TDataFolder : uint8_t {
  dfHoroskopDateien = 0,
  dfBackupDateien,
  dfParameter,
  dfGrafikdefinitionen,
  dfAspektOrben,
  dfParameterX,
  dfEphemeriden,
  dfTextDateien,
  dfQuendal55,
  kDataFolderCount
};

// Section text, key texts and default sub-folders (numbered texts).
std::string DirectorySectionName();
std::string DataFolderKey(TDataFolder folder);
std::string DataFolderDefaultSub(TDataFolder folder);
// Folders of shipped read-only data default to the resources folder.
bool IsShippedDataFolder(TDataFolder folder);

// Data-file ids.
enum : int16_t { kFirstDataFileId = 422, kMainIniFileId = 443, kLastDataFileId = 453 };

// The folder and file name of an id ("%s" is filled in by the caller); the
// main INI path for 443; the empty text for an id without entry. Every id but
// 443 needs the settings object. A fixed name is found in the folder without
// regard to case; a read-only shipped file that the folder lacks is taken
// from the resources folder.
std::string DataFilePath(int16_t id);
// The folder and the fixed name of an id, without looking at the disk.
bool DataFileEntry(int16_t id, TDataFolder& folder, std::string& name);

// The first argument that names an existing file whose extension, upper-cased
// and cut to four characters, is ".INI"; empty when there is none.
std::string FindIniArgument(const std::vector<std::string>& args);
// The main INI: the command-line choice, else the default in the user's
// configuration folder. Read from the application's arguments unless set.
std::string MainIniFileName();
bool MainIniFromCommandLine();
// Tests and the program start may fix the arguments to choose from.
void SetProgramArguments(const std::vector<std::string>& args);
// The arguments as fixed, else those the application was started with
// (without the program's own name).
std::vector<std::string> ProgramArguments();

// $XDG_DATA_HOME/DALVOS/ with a trailing "/".
std::string UserDataFolder();
// The installed resources folder with a trailing "/": <bindir>/../resources,
// <bindir>/../share/dalvos/resources, else the one of the source tree.
std::string ResourceFolder();
// Fixes the resources folder (tests; empty: look again as above).
void SetResourceFolder(const std::string& folder);
// A shipped file by name, found below the resources folder without regard to
// case; empty when there is none.
std::string FindResourceFile(const std::string& name);

// The default folder of a key: below the INI folder for an INI named on the
// command line; else the user's data folder, or for shipped data the resources.
std::string DefaultDataFolder(TDataFolder folder, const std::string& iniFolder);

// Copies the shipped user files (place and zone files, GRAFIK.INI, FONT.INI,
// ...) that the user's folders still lack from the resources folder, and the
// shipped orb sets into an orb folder that holds none of them yet. Returns
// the files copied.
std::vector<std::string> CopyShippedUserFiles();
