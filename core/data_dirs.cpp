#include "core/data_dirs.h"

#include "core/file_services.h"
#include "core/ini_file.h"
#include "core/parameter.h"
#include "core/texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Numbered texts of section "Verzeichnisse": 347 the section, then key and
// default sub-folder of each folder from 348 on.
constexpr uint16_t kSectionText = 347;
constexpr uint16_t kFirstFolderText = 348;

// Where the shipped read-only data of a folder lies below the resources.
const char* ShippedSubFolder(TDataFolder f)
{
  switch (f) {
  case dfEphemeriden: return "ephemeris";
  case dfQuendal55: return "atlas";
  default: return nullptr;
  }
}

enum class Kind : uint8_t { Plain, Shipped, UserCopy, Pattern };

struct Entry {
  int16_t Id;
  TDataFolder Folder;
  const char* Name;
  Kind Type;
};

// Shipped: read-only data the program never writes, taken from the resources
// when the folder lacks it. UserCopy: shipped files the program may change,
// copied into the user's folder on first start.
constexpr Entry kTable[] = {
    {422, dfParameterX, "zonen.dtx", Kind::UserCopy},
    {423, dfEphemeriden, "LRZ5_", Kind::Pattern},
    {424, dfEphemeriden, "CHI_", Kind::Pattern},
    {425, dfBackupDateien, "LOG.TXT", Kind::Plain},
    {426, dfParameter, "GRAFIK.DPX", Kind::Plain},
    {427, dfParameter, "AUSL.INI", Kind::Plain},
    {428, dfParameter, "PLANETEN.DTX", Kind::Plain},
    {429, dfParameter, "FONT.INI", Kind::UserCopy},
    {430, dfParameter, "UHR.INI", Kind::Plain},
    {431, dfQuendal55, "CNT_QD.55", Kind::Shipped},
    {432, dfQuendal55, "ZON_QD.55", Kind::Shipped},
    {433, dfQuendal55, "TTX_QD.55", Kind::Shipped},
    {434, dfQuendal55, "ORT_QD.55", Kind::Shipped},
    {435, dfQuendal55, "TTA_QD.55", Kind::Shipped},
    // The offsets of the zone file's records to the second, beside its minutes.
    {455, dfQuendal55, "ZON_SEC.55", Kind::Shipped},
    {436, dfParameterX, "orte.dtx", Kind::UserCopy},
    {437, dfParameterX, "orte.dt1", Kind::Plain},
    {438, dfParameterX, "zeitzone.dtx", Kind::UserCopy},
    {439, dfAspektOrben, "%s.INI", Kind::Pattern},
    {440, dfEphemeriden, "asteroid.dtx", Kind::Shipped},
    {441, dfParameter, "GRAFIK.INI", Kind::UserCopy},
    {442, dfParameter, "fixstern.dtx", Kind::UserCopy},
    {444, dfParameterX, "grup.dtx", Kind::UserCopy},
    {445, dfParameterX, "akg.dtx", Kind::UserCopy},
    {446, dfParameterX, "globe.dat", Kind::Shipped},
    {447, dfEphemeriden, "eph-%s.dtx", Kind::Pattern},
    {448, dfParameterX, "%s.geo", Kind::Pattern},
    {449, dfParameterX, "%s.gex", Kind::Pattern},
    {450, dfParameter, "pars.ini", Kind::UserCopy},
    {451, dfParameter, "pars.x32", Kind::Plain},
    {452, dfParameter, "fix_graf.dtx", Kind::UserCopy},
    {453, dfParameterX, "DALVOS-2.ttf", Kind::Shipped},
    // The square chart's layout, a user file of this program's own.
    {kSquareChartLayoutFileId, dfGrafikdefinitionen, "indisch.gdf", Kind::UserCopy},
    // The sample horoscopes, the file opened at the first start (no text of its own).
    {999, dfHoroskopDateien, "BEISPIEL.DAT", Kind::UserCopy},
};

const Entry* FindEntry(int16_t id)
{
  for (const Entry& e : kTable)
    if (e.Id == id) return &e;
  return nullptr;
}

bool gArgumentsSet = false;
std::vector<std::string> gArguments;

std::string WithSlash(const std::string& path) { return AdjustPathBackslash(path, 0); }

std::string ProgramFolder()
{
  QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                             : QDir::currentPath();
  return WithSlash(dir.toStdString());
}

}  // namespace

std::vector<std::string> ProgramArguments()
{
  if (gArgumentsSet) return gArguments;
  std::vector<std::string> args;
  if (QCoreApplication::instance()) {
    QStringList list = QCoreApplication::arguments();
    for (int i = 1; i < list.size(); ++i) args.push_back(list[i].toStdString());
  }
  return args;
}

std::string DirectorySectionName() { return GetStringFromRes(kSectionText); }

std::string DataFolderKey(TDataFolder folder)
{
  return GetStringFromRes(static_cast<uint16_t>(kFirstFolderText + 2 * folder));
}

std::string DataFolderDefaultSub(TDataFolder folder)
{
  return GetStringFromRes(static_cast<uint16_t>(kFirstFolderText + 2 * folder + 1));
}

bool IsShippedDataFolder(TDataFolder folder) { return ShippedSubFolder(folder) != nullptr; }

bool DataFileEntry(int16_t id, TDataFolder& folder, std::string& name)
{
  const Entry* e = FindEntry(id);
  if (!e) return false;
  folder = e->Folder;
  name = e->Name;
  return true;
}

std::string FindIniArgument(const std::vector<std::string>& args)
{
  for (const std::string& a : args) {
    std::string suffix = QFileInfo(QString::fromStdString(a)).suffix().toUpper().toStdString();
    // The extension is compared cut to four characters with its dot, so
    // ".INIX" counts as well, as it always has.
    if (suffix.substr(0, 3) != "INI") continue;
    if (QFileInfo(QString::fromStdString(a)).isFile()) return a;
  }
  return {};
}

void SetProgramArguments(const std::vector<std::string>& args)
{
  gArguments = args;
  gArgumentsSet = true;
}

bool MainIniFromCommandLine() { return !FindIniArgument(ProgramArguments()).empty(); }

std::string MainIniFileName()
{
  std::string arg = FindIniArgument(ProgramArguments());
  if (!arg.empty()) return QFileInfo(QString::fromStdString(arg)).absoluteFilePath().toStdString();
  QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return (config + "/DALVOS/DALVOS.ini").toStdString();
}

std::string UserDataFolder()
{
  QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return WithSlash((data + "/DALVOS").toStdString());
}

namespace {
std::string gResourceFolder;
}

void SetResourceFolder(const std::string& folder)
{
  gResourceFolder = folder.empty() ? std::string() : WithSlash(folder);
}

std::string ResourceFolder()
{
  if (!gResourceFolder.empty()) return gResourceFolder;
  if (QCoreApplication::instance()) {
    QDir bin(QCoreApplication::applicationDirPath());
    for (const char* rel : {"../resources", "../share/dalvos/resources"}) {
      QFileInfo fi(bin.filePath(rel));
      if (fi.isDir()) return WithSlash(fi.canonicalFilePath().toStdString());
    }
  }
  return WithSlash(DALVOS_RESOURCE_DIR);
}

std::string FindResourceFile(const std::string& name)
{
  const QString wanted = QString::fromStdString(name);
  QStringList hits;
  QDirIterator it(QString::fromStdString(ResourceFolder()), QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    if (it.fileName().compare(wanted, Qt::CaseInsensitive) == 0) hits << it.filePath();
  }
  if (hits.isEmpty()) return {};
  // The same file in several places: the exact spelling, then the shortest path.
  std::sort(hits.begin(), hits.end(), [&](const QString& a, const QString& b) {
    bool ea = QFileInfo(a).fileName() == wanted, eb = QFileInfo(b).fileName() == wanted;
    if (ea != eb) return ea;
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return hits.front().toStdString();
}

std::string DefaultDataFolder(TDataFolder folder, const std::string& iniFolder)
{
  std::string sub = DataFolderDefaultSub(folder);
  if (MainIniFromCommandLine()) {
    std::string beside = WithSlash(iniFolder + sub);
    if (!IsShippedDataFolder(folder) || DirExists(beside)) return beside;
  }
  if (const char* shipped = ShippedSubFolder(folder)) return WithSlash(ResourceFolder() + shipped);
  return WithSlash(UserDataFolder() + sub);
}

std::string DataFilePath(int16_t id)
{
  if (id == kMainIniFileId) return MainIniFileName();
  const Entry* e = FindEntry(id);
  if (!e) return {};
  CParameter* p = Parameter();
  if (!p) return {};
  const std::string& folder = p->Folders[e->Folder];
  if (e->Type == Kind::Pattern) return folder + e->Name;
  std::string path = PathNoCase(AdjustPathBackslash(folder, 1), e->Name);
  if (e->Type == Kind::Shipped && !QFileInfo::exists(QString::fromStdString(path))) {
    std::string shipped = FindResourceFile(e->Name);
    if (!shipped.empty()) return shipped;
  }
  return path;
}

namespace {

// The orb sets of the application groups lie in this folder below the
// resources. They are copied into the user's orb folder while that folder
// holds none of them, that is on a fresh install: a set the user deleted
// later is not brought back, it is made again as every missing set is (the
// default aspects without orbs).
constexpr const char* kShippedOrbSets = "orbs";

void CopyShippedOrbSets(std::vector<std::string>& copied)
{
  CParameter* p = Parameter();
  if (!p) return;
  const std::string folder = AdjustPathBackslash(p->Folders[dfAspektOrben], 1);
  QDir shipped(QString::fromStdString(ResourceFolder() + kShippedOrbSets));
  const QStringList names = shipped.entryList({QStringLiteral("*.INI")}, QDir::Files, QDir::Name);
  if (folder.empty() || names.isEmpty()) return;
  for (const QString& name : names)
    if (!FindFileNoCase(folder, name.toStdString()).empty()) return;
  QDir().mkpath(QString::fromStdString(folder));
  for (const QString& name : names) {
    const std::string target = PathNoCase(folder, name.toStdString());
    try {
      CopyFileChecked(shipped.filePath(name).toStdString(), target);
      copied.push_back(target);
    } catch (const std::exception&) {
      // A set that cannot be copied is made by the aspect set when needed.
    }
  }
}

}  // namespace

std::vector<std::string> CopyShippedUserFiles()
{
  std::vector<std::string> copied;
  CopyShippedOrbSets(copied);
  for (const Entry& e : kTable) {
    if (e.Type != Kind::UserCopy) continue;
    std::string target = DataFilePath(e.Id);
    if (target.empty() || QFileInfo::exists(QString::fromStdString(target))) continue;
    std::string source = FindResourceFile(e.Name);
    if (source.empty()) continue;
    try {
      QDir().mkpath(QFileInfo(QString::fromStdString(target)).absolutePath());
      CopyFileChecked(source, target);
      copied.push_back(target);
    } catch (const std::exception&) {
      // A user file that cannot be copied is made by its owner when needed.
    }
  }
  return copied;
}

// The folder of a key. Read mode acts only on an empty folder; a folder that
// does not exist gives the default, which is created when it is one of the
// user's folders, and at last the program's folder.
void TMyIniFile::ExchangeDirectory(const std::string& key, std::string& folder,
                                   const std::string& def, const std::string& base)
{
  if (Mode == kIniWrite) {
    std::string v = folder;
    ExchangeString(key, v, def, 255);
    return;
  }
  if (Mode != kIniRead || !folder.empty()) return;
  std::string v = PathFromStored(ReadString(Section, key, def));
  v = AdjustPathBackslash(v, 2);
  if (!v.empty() && v[0] != '/') v = WithSlash(base) + v;
  if (v.empty() || !DirExists(v)) {
    v = AdjustPathBackslash(def, 2);
    // A missing user folder is made; the shipped folders are never written to.
    if (!DirExists(v) && !v.empty() && WithSlash(v).rfind(ResourceFolder(), 0) != 0)
      QDir().mkpath(QString::fromStdString(v));
  }
  // A shipped folder stays where the installation puts it, also while it is
  // missing, so that it is found once the data are installed.
  bool shipped = WithSlash(v).rfind(ResourceFolder(), 0) == 0;
  folder = DirExists(v) || shipped ? WithSlash(v) : ProgramFolder();
}
