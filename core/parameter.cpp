/*
 * Builds, loads and writes back the settings object that Parameter() returns. Construction opens
 * the main INI and installs the object as clock zone source; Load then fills the fields block by
 * block, and the destructor runs the same exchange routines in write mode before it saves the
 * file. Blocks of other program parts are reached through the hooks, which must be filled in
 * before the step that calls them. While it lives, the object also keeps the clock's zone in step
 * with the atlas.
 */
#include "core/parameter.h"
#include "core/notice_once.h"

#include "core/dialogs.h"
#include "core/file_services.h"
#include "core/log.h"
#include "core/shell_services.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cmath>

namespace {
// Does not own the object: the constructor sets it and the destructor clears it.
CParameter* gParameter = nullptr;
}

CParameter* Parameter() { return gParameter; }

// A local static is built at first use, so hooks can be filled in before a settings object exists.
TParameterHooks& CParameter::Hooks()
{
  static TParameterHooks hooks;
  return hooks;
}

CParameter::CParameter()
{
  // Set before the Created hook runs, so that code called from there can already use Parameter().
  gParameter = this;
  SetClockZoneSource(this);
  SetLogFileOpTracing(true);
  IniFile = std::make_unique<TMyIniFile>(DataFilePath(kMainIniFileId), kIniRead);
  // A settings save that a crash stopped left its scratch file behind.
  RemoveStaleTempsOf(IniFile->FileName());
  IniFolder = AdjustPathBackslash(
      QFileInfo(QString::fromStdString(IniFile->FileName())).absolutePath().toStdString(), 0);
  LayoutCache.reserve(kLayoutCacheSize);
  // Positions 0 to 13 hold their own number as code, which PlanetListPosition relies on; the rest
  // start at 0.
  for (int i = 0; i < kPlanetTableSize; ++i) PlanetTable[i] = static_cast<PointCode>(i < 14 ? i : 0);
  SearchFormulas.Limit = 10;
  RhythmStartHouse = 1;
  // Set-type keys name the positions of the planet table by their short names.
  TMyIniFile::PlanetTableShortName = [](int pos) {
    CParameter* p = Parameter();
    return p && pos >= 0 && pos < kPlanetTableSize ? PlanetShort(p->PlanetTable[pos]) : std::string();
  };
  if (Hooks().Created) Hooks().Created(*this);
}

CParameter::~CParameter()
{
  // Must come first: the blocks are written while the hooks' objects and the INI object still
  // exist, and UpdateFileOrDiscard below saves the result.
  WriteBack();
  if (Hooks().Destroying) Hooks().Destroying(*this);
  HarmonicLayout.reset();
  LayoutCache.clear();
  if (IniFile && !IniFile->UpdateFileOrDiscard())
    ConfirmBox("Die Einstellungen konnten nicht gespeichert werden:\n" + IniFile->FileName() +
                   "\n" + IniFile->LastError(),
               mtError, mbOK);
  IniFile.reset();
  TMyIniFile::PlanetTableShortName = nullptr;
  SetLogFileOpTracing(false);
  // Each global is cleared only if it still points to this object, so that a successor's
  // registration stays.
  if (GetClockZoneSource() == this) SetClockZoneSource(nullptr);
  if (gParameter == this) gParameter = nullptr;
}

bool CParameter::AtlasClockZone(double jdUT, std::string& zoneName, double& offset) const
{
  // Cleared first, so that without a zone service the caller gets an empty name and offset 0.
  zoneName.clear();
  offset = 0;
  return Services.ZoneAtPlace && Services.ZoneAtPlace(ClockPlace, jdUT, zoneName, offset) && !zoneName.empty();
}

void CParameter::FollowClockZone(double jdUT)
{
  if (Main.Clock.ZoneFixed) return;
  // The key changes with the place or the quarter hour: a day has 96 quarters, so Julian days
  // 2451545.0 and 2451545.01 share one number and 2451545.011 gets the next.
  const std::string key = ClockPlace.GetName() + "|" + ClockPlace.CountryCode + "|" +
                          std::to_string(ClockPlace.GetLongitude()) + "|" + std::to_string(ClockPlace.GetLatitude()) +
                          "|" + std::to_string(static_cast<long long>(std::floor(jdUT * 96)));
  if (key == FollowedZoneKey_) return;
  // A place the atlas does not know is not looked up again every second.
  FollowedZoneKey_ = key;
  // Looked up into locals, since AtlasClockZone clears its results; when the atlas gives no zone,
  // the clock keeps the one it had.
  std::string name;
  double offset = 0;
  if (!AtlasClockZone(jdUT, name, offset)) return;
  Main.Clock.ZoneName = name;
  Main.Clock.ZoneOffset = offset;
}

void CParameter::WriteBack()
{
  ExchangeDirectories(kIniWrite);
  ExchangeMainSettings(*IniFile, kIniWrite, Main, Services);
  if (Hooks().DisplaySettings) Hooks().DisplaySettings(*this, kIniWrite);
  ExchangeAyanamsas(kIniWrite, "Ayanamsa", nullptr);
  if (Hooks().PlanetColours) Hooks().PlanetColours(*this, kIniWrite);
  if (Hooks().AspectColours) Hooks().AspectColours(*this, kIniWrite);
}

void CParameter::Load()
{
  // The folders come first because the services below take their paths from them.
  ExchangeDirectories(kIniRead);
  CopyShippedUserFiles();
  Services.ProgramFolder = AdjustPathBackslash(
      QCoreApplication::instance() ? QCoreApplication::applicationDirPath().toStdString() : "", 0);
  Services.HoroscopeFolder = Folders[dfHoroskopDateien];
  Services.TextFolder = Folders[dfTextDateien];
  // A callback installed earlier is kept. This one gives an empty name when the dialog is
  // cancelled.
  if (!Services.AskNotesJournalFile)
    Services.AskNotesJournalFile = [] {
      std::string name;
      return ShellServices().ExecuteNotesLogDialog(name) ? name : std::string();
    };

  if (Hooks().LoadSymbolFont) Hooks().LoadSymbolFont(*this, DataFilePath(429));
  if (Hooks().PlanetColours) Hooks().PlanetColours(*this, kIniRead);
  if (Hooks().DisplaySettings) Hooks().DisplaySettings(*this, kIniRead);
  ExchangeAyanamsas(kIniRead, "Ayanamsa", nullptr);
  ExchangeMainSettings(*IniFile, kIniRead, Main, Services);
  // Runs after the main INI's blocks are read, so that one message can name all the values set
  // aside.
  NoticeSetAside(*IniFile);
  if (Hooks().SelectAspectGroup) Hooks().SelectAspectGroup(*this);
  ClockTime.SetNow();
  ClockTime.SetUniversalTime(ClockTime.GetJulianDay());
  // The settings are read normally but can never be saved; say so once.
  if (IniFile->ReadOnly)
    ConfirmBox("Die Einstellungsdatei ist schreibgeschützt; Änderungen der Einstellungen werden "
               "nicht gespeichert:\n" + IniFile->FileName(),
               mtWarning, mbOK);
}

void CParameter::ExchangeDirectories(uint8_t mode)
{
  IniFile->Mode = mode;
  IniFile->Section = DirectorySectionName();
  for (int f = 0; f < kDataFolderCount; ++f) {
    auto folder = static_cast<TDataFolder>(f);
    IniFile->ExchangeDirectory(DataFolderKey(folder), Folders[f],
                               DefaultDataFolder(folder, IniFolder), IniFolder);
  }
  FileMask = IniFile->ExchangeString(GetStringFromRes(366), FileMask, GetStringFromRes(367), 255);
}

void CParameter::ExchangeAyanamsas(uint8_t mode, const std::string& section,
                                   std::vector<std::unique_ptr<TAyanamsa>>* list)
{
  ExchangeAyanamsaList(*IniFile, mode, section, CurrentAyanamsa, list);
}

// Code 11 gives 11 without a search; a code of 14 or more gives the first position from 14 on that
// holds it, such as 16.
int CParameter::PlanetListPosition(PointCode code) const
{
  if (code >= 1 && code <= 13) return code;
  for (int i = 14; i < kPlanetTableSize; ++i)
    if (PlanetTable[i] == code) return i;
  return 0;
}
