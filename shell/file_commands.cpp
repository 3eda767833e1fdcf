// The file commands of the main window and the two file dialogs that every
// window uses through it.
#include "shell/main_form.h"

#include "calc/horoscope_list.h"
#include "core/dialogs.h"
#include "core/file_services.h"
#include "core/parameter.h"
#include "core/ui/mru_file_list.h"
#include "data/hor_file.h"
#include "data/hor_file_lock.h"
#include "data/ui/file_window.h"
#include "shell/file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace {

// A filter is a chain of description and pattern pairs joined by '|', and FilterIndex counts the
// pairs from 1. Split at '|', pair k has its pattern at part 2*k-1; PrepareHorOpenDialog and
// SelectedFilterExtension depend on that layout.
const QString kHoroscopeFilter =
    "Horoskop Dateien (*.DAT)|*.DAT|AAF-Dateien (*.AAF)|*.AAF|Backup Dateien (*.BAK)|*.BAK|Alle Dateien (*.*)|*.*";
const QString kSourceFilter = "Deutungstext Dateien (*.SRC)|*.SRC";
const QString kTextFilter1 = "Text Dateien (*.TXT)|*.TXT|Alle Dateien (*.*)|*.*";
const QString kTextFilter2 = "Text Dateien (*.TXT)|*.TXT";
const QString kWordFilter = "Rtf Dateien (*.RTF)|*.RTF|Alle Dateien (*.*)|*.*";
const QString kMetafileFilter = "Windows MetaFile (*.WMF)|*.WMF";
// Each pattern here names a single extension, so ExecuteExportDialog can complete a bare name with
// whichever pair is chosen.
const QString kListFilter =
    "Horoskop-Datei (*.DAT)|*.DAT|AAF-Datei (*.AAF)|*.AAF|Word-Dokument (*.RTF)|*.RTF|Text-Datei (*.TXT)|*.TXT|"
    "Plot-Datei (*.PLT)|*.PLT|CSV-Datei (*.CSV)|*.CSV|Windows MetaFile (*.WMF)|*.WMF";
const QString kRtfFilter1 = "Rtf-Word-Datei (*.RTF)|*.rtf|Text-Datei (*.TXT)|*.txt|Alle Dateien (*.*)|*.*";
const QString kRtfFilter2 = "Rtf-Word-Datei (*.RTF)|*.rtf|Alle Dateien (*.*)|*.*";

// A opens one existing file and B several. C and D accept a name that does not exist yet; D also
// asks before an existing file is overwritten, C does not.
constexpr int kOptionsA = foFileMustExist;
constexpr int kOptionsB = foFileMustExist | foAllowMultiSelect;
constexpr int kOptionsC = foPathMustExist;
constexpr int kOptionsD = foPathMustExist | foOverwritePrompt;

// A folder does not count as a file, and an empty name is false.
bool IsExistingFile(const std::string& name) { return !name.empty() && QFileInfo(QString::fromStdString(name)).isFile(); }

QString FolderOf(const QString& path)
{
  // The slash stays with the folder: "/h/a.dat" is cut to "/h/". Only '/' separates here, and a
  // bare name gives an empty string.
  const int slash = path.lastIndexOf('/');
  return slash < 0 ? QString() : QString::fromStdString(AdjustPathBackslash(path.left(slash + 1).toStdString(), 2));
}

// The same file by its canonical path; a name that does not exist compares by
// its absolute, cleaned path.
QString SameFileKey(const std::string& name)
{
  // Blanks around the name are ignored. The canonical path also resolves symbolic links, so two
  // links to one file give the same key; Qt returns it empty when the file does not exist.
  const QFileInfo info(QString::fromStdString(name).trimmed());
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Replaces the first "%s" only, and the value is not scanned again, so a file name that contains
// "%s" stays as it is. A pattern without the mark comes back unchanged.
std::string Format(const char* pattern, const std::string& value)
{
  std::string text = pattern;
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

QString TMainForm::ProgramFolderName() const
{
  // The presets' program folder is the user's data folder.
  return Settings_ ? QString::fromStdString(AdjustPathBackslash(Settings_->IniFolder, 2)) : QString();
}

// --- opening and the file window --------------------------------------------

void TMainForm::OpenHoroscopeFile(const std::string& fileName, int position)
{
  // Only an empty export folder is filled, so a folder chosen in an export dialog is not displaced
  // by opening a file.
  if (Settings_ && Settings_->LastExportFolder.empty())
    Settings_->LastExportFolder = FolderOf(QString::fromStdString(fileName)).toStdString();
  if (Settings_ && Settings_->Main.Windows.DetailsWithChart) ShowDetailsWindow();
  // The name is opened only when no file window is found. With one present, fileName is not loaded
  // and just the position below is applied, which is why the commands call FileCloseQuery first.
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
  if (!fileWindow) {
    const TFileWindowFactory& factory = FileWindowFactory();
    if (!factory) return;
    fileWindow = factory(*MdiArea_);
    if (!fileWindow) return;
    fileWindow->Open(fileName);
    // A file that could not be opened leaves the window with a new one.
    CHorDatei* opened = fileWindow->Datei();
    if (opened && opened->IsOpen() && SameHoroscopeFile(opened->GetFileName(), fileName))
      KeepLastFile(opened->GetFileName(), position);
  }
  // Position 0 leaves the selection as the window set it; another one goes to the file window only
  // if that is the active child.
  if (position != 0)
    if (auto* active = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOnly, ckFile)))
      active->SetItemIndex(position);
}

// True only when a window now shows the unsaved file. The factory and an existing file window are
// tested first, so the file is not opened when there would be no place to show it.
bool TMainForm::ReopenNewFileLeftUnsaved()
{
  const TFileWindowFactory& factory = FileWindowFactory();
  if (!factory || FindChildWindow(fcActiveOrLast, ckFile)) return false;
  std::unique_ptr<CHorDatei> left = OpenNewFileLeftUnsaved();
  if (!left) return false;
  IFileWindow* fileWindow = factory(*MdiArea_);
  if (!fileWindow) return false;
  // The window takes over ownership; left is empty from here on.
  fileWindow->SetDatei(std::move(left));
  return true;
}

// The list in memory is always extended, but stored at once only with AutoSave.
void TMainForm::KeepRecentFile(const std::string& fileName)
{
  menListFiles->AddFile(fileName);
  if (menListFiles->AutoSave) menListFiles->SaveToRegistry();
}

void TMainForm::KeepLastFile(const std::string& fileName, int position)
{
  // Without a writable INI file nothing is changed, not even the settings in memory; the same
  // holds when reopening the last file is switched off.
  if (!Settings_ || !Settings_->IniFile || Settings_->IniFile->ReadOnly) return;
  TWindowSettings& windows = Settings_->Main.Windows;
  if (!windows.ReopenLastFile) return;
  windows.LastFile = fileName;
  // A negative index is stored as 0, so -1 becomes the first position.
  windows.LastFilePosition = std::max(0, position);
  // The block of the window settings, as the normal end writes it; a file
  // that cannot be written now is tried again then.
  TMyIniFile& ini = *Settings_->IniFile;
  // The INI object is shared, so its mode is switched to writing only around the exchange and then
  // put back for its other users.
  const uint8_t mode = ini.Mode;
  ini.Mode = kIniWrite;
  ExchangeWindowSettings(ini, windows, Settings_->Services);
  ini.Mode = mode;
  ini.UpdateFile();
}

void TMainForm::menDateiNeuClick()
{
  bool canClose = true;
  FileCloseQuery(canClose);
  if (canClose) OpenHoroscopeFile("", 0);
}

void TMainForm::Open1Click()
{
  // The question about the present file comes before the dialog: a refusal ends the command before
  // a name is picked.
  bool canClose = true;
  FileCloseQuery(canClose);
  if (!canClose) return;
  PrepareHorOpenDialog();
  HorOpenDialog->Title = "Horoskop-Datei öffnen";
  HorOpenDialog->Options = kOptionsA;
  if (!HorOpenDialog->Execute()) return;
  const std::string name = HorOpenDialog->FileName.toStdString();
  OpenHoroscopeFile(name, 0);
  KeepRecentFile(name);
}

void TMainForm::MRUFileClick(const std::string& fileName)
{
  // An entry whose file is gone is dropped silently here, before the user is asked about closing
  // the present file.
  if (!IsExistingFile(fileName)) return;
  bool canClose = true;
  FileCloseQuery(canClose);
  if (!canClose) return;
  OpenHoroscopeFile(fileName, 0);
  KeepRecentFile(fileName);
}

void TMainForm::EditToFrontClick()
{
  if (IChildWindow* fileWindow = FindChildWindow(fcActiveOrLast, ckFile)) BringToFront(fileWindow);
  else Open1Click();
}

// --- saving -------------------------------------------------------------------

bool TMainForm::Speichern1Click()
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
  CHorDatei* file = fileWindow ? fileWindow->Datei() : nullptr;
  if (!file) return false;
  // The return value says that there was a file to save, not that it was written: it is true as
  // well when the dialog of Speichernunter1Click is cancelled.
  if (!file->IsNamed()) {
    Speichernunter1Click();
    return true;
  }
  if (file->IsWriteProtected()) {
    ConfirmBox(Format("%s kann nur gelesen werden", file->GetFileTitle()), mtWarning, mbOK);
    Speichernunter1Click();
    return true;
  }
  file->QuerySave(true);
  KeepRecentFile(file->GetFileName());
  KeepLastFile(file->GetFileName(), fileWindow->GetItemIndex());
  return true;
}

void TMainForm::Speichernunter1Click()
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
  CHorDatei* file = fileWindow ? fileWindow->Datei() : nullptr;
  if (!file) return;
  if (!ExecuteSaveAsDialog()) return;
  QString name = HorSaveDialog->FileName;
  // The dot is looked for in the file name alone, so one in a folder name is not taken for an
  // extension. Only three characters after it count: "x.datei" gives "DAT" and is saved as kind 1.
  const int dot = QFileInfo(name).fileName().lastIndexOf('.');
  const QString extension = dot < 0 ? QString() : QFileInfo(name).fileName().mid(dot + 1, 3).toUpper();
  int kind;
  if (extension == "AAF" || extension == "TXT") {
    kind = 2;
  } else if (extension == "DAT" || extension == "BAK") {
    kind = 1;
  } else {
    // An unknown or absent extension takes the kind from the settings, 1 without settings, and is
    // replaced to match. For "/h/meine.xyz" the sizes are 12 and 9 with the dot at 5, so 12 - (9 -
    // 5) = 8 characters, "/h/meine", are kept before ".dat" or ".aaf" is added.
    kind = Settings_ && Settings_->Main.FileList.FileType == 2 ? 2 : 1;
    const QString base = dot < 0 ? name : name.left(name.size() - (QFileInfo(name).fileName().size() - dot));
    name = base + (kind == 2 ? ".aaf" : ".dat");
  }
  // Taken before saving, because the file object may bear the target name afterwards; the test
  // below looks for exactly that.
  const std::string oldName = file->GetFileName();
  const std::string target = name.toStdString();
  std::unique_ptr<CHorDatei> created;
  const bool whole = file->SaveAsKind(target, kind, created);
  // Two signs show that the save took place: a new file object in created, or the old object now
  // bearing the target name. Saving onto the same file renames nothing.
  if (!SameHoroscopeFile(oldName, target) && (created || SameHoroscopeFile(file->GetFileName(), target))) {
    // The horoscopes of the saved file keep their records under the new
    // name, where every record stands at its place when none was left out
    // (those taken from the file it replaced lost theirs with it).
    if (whole) Horoskope().FileRenamed(oldName, target);
  }
  // The window now holds another file object, so the pointer must be fetched again; the old one
  // must not be used after SetDatei.
  if (created) {
    fileWindow->SetDatei(std::move(created));
    file = fileWindow->Datei();
  }
  if (QMdiSubWindow* w = fileWindow->MdiWindow())
    w->setWindowTitle(QString::fromStdString(FileWindowCaption(file)));
  KeepRecentFile(file->GetFileName());
  KeepLastFile(file->GetFileName(), fileWindow->GetItemIndex());
}

// --- deleting -----------------------------------------------------------------

bool TMainForm::DeleteHoroscopeFile(const std::string& fileName)
{
  // Comparing keys instead of names finds an open file also when it was reached by another
  // spelling of its path or through a link.
  const QString key = SameFileKey(fileName);
  bool inUse = false;
  for (IFileWindow* window : ChildrenOfClass<IFileWindow>()) {
    CHorDatei* file = window->Datei();
    inUse = inUse || (file && file->IsOpen() && SameFileKey(file->GetFileName()) == key);
  }
  // Another program's file is held by its lock, which is kept while the file goes.
  TLockResult lockResult = TLockResult::NotPossible;
  TLockOwner owner;
  // A file open in a window here is already refused, so no lock is tried for it. The variable must
  // live until the function returns, because releasing it earlier would let another program take
  // the file before the removal.
  const std::shared_ptr<THorFileLock> lock = inUse ? nullptr : LockHorFile(fileName, lockResult, owner);
  // Only a lock held by another stops the deletion; where locking is not possible the file is
  // still removed.
  if (inUse || lockResult == TLockResult::HeldByOther) {
    ConfirmBox(Format("Datei %s wird gerade bearbeitet. Löschen fehlgeschlagen", fileName), mtConfirmation, mbOK);
    return false;
  }
  return QFile::remove(QString::fromStdString(fileName));
}

void TMainForm::DelFile1Click()
{
  PrepareHorOpenDialog();
  HorOpenDialog->Title = "Dateien löschen";
  HorOpenDialog->Options = kOptionsB;
  if (!HorOpenDialog->Execute()) return;
  // Once the user answers "all", the remaining files are deleted without a question.
  bool all = false;
  for (const QString& name : HorOpenDialog->Files) {
    if (!all) {
      const int answer = ConfirmBox(Format("Datei : %s löschen ?", name.toStdString()), mtConfirmation,
                                    mbYes | mbNo | mbCancel | mbAll);
      // Cancel, or an answer not listed here, ends the loop; files deleted before it stay deleted.
      // A file that is in use gets its message in DeleteHoroscopeFile and the loop goes on with
      // the next.
      if (answer == mrCancel) break;
      if (answer == mrNo) continue;
      if (answer == mrAll) all = true;
      else if (answer != mrYes) break;
    }
    DeleteHoroscopeFile(name.toStdString());
  }
}

// --- the record dump ------------------------------------------------------------

void TMainForm::Open2Click()
{
  PrepareHorOpenDialog();
  HorOpenDialog->Title = "Horoskop-Datei öffnen";
  HorOpenDialog->Options = kOptionsA;
  if (!HorOpenDialog->Execute()) return;
  const QString source = HorOpenDialog->FileName;
  const QFileInfo info(source);
  // Only the last extension is exchanged: "a.b.DAT" is dumped to "a.b.txt" in the same folder.
  const QString target = info.path() + "/" + info.completeBaseName() + ".txt";
  constexpr int kRecordSize = 340;
  QFile in(source);
  TAtomicFile out(target.toStdString());
  // The output is not opened when the source cannot be read.
  bool failed = !in.open(QIODevice::ReadOnly) || !out.Open();
  // The end is tested before each record: an empty file gives an empty dump,
  // a trailing part of a record the lines of the whole ones and the message.
  while (!failed && !in.atEnd()) {
    // A file of 700 bytes gives two lines, then a read of 20 bytes that ends the loop as a
    // failure.
    const QByteArray record = in.read(kRecordSize);
    if (record.size() != kRecordSize) {
      failed = true;
      break;
    }
    int16_t kind;
    // The number occupies bytes 189 and 190. It starts at an odd offset, so it is copied rather
    // than read through a pointer, which would need alignment.
    std::memcpy(&kind, record.constData() + 189, sizeof kind);
    QByteArray line = QByteArray::number(kind);
    // Bytes 330 to 339 follow as ten values, making eleven fields a line. The cast matters where
    // char is signed: 0xFF would otherwise appear as -1 instead of 255.
    for (int i = 330; i < kRecordSize; ++i) line += ',' + QByteArray::number(static_cast<uint8_t>(record[i]));
    line += "\r\n";
    failed = !out.Write(std::string_view(line.constData(), static_cast<size_t>(line.size())));
  }
  // Whole records are kept also when the file ends in a part of one. The
  // dump takes the name only when all of it is on the disk.
  const bool written = out.Commit();
  // An error text from the output wins over the read message; a failure without one is reported as
  // a problem of the source.
  if (!written && !out.Error().empty())
    ConfirmBox("Ein-/Ausgabefehler beim Schreiben von " + target.toStdString() + ":\n" + out.Error(), mtError, mbOK);
  else if (failed)
    ConfirmBox(Format("Ein-/Ausgabefehler beim Lesen von %s", source.toStdString()), mtError, mbOK);
}

// --- the dialogs ----------------------------------------------------------------

void TMainForm::PrepareHorOpenDialog()
{
  // Settings_ must be set here. The start folder comes from the last file if it still exists, else
  // from the newest entry of the recent list, else from the horoscope folder with the pattern
  // "*.DAT".
  std::string preset;
  const std::string& last = Settings_->Main.Windows.LastFile;
  if (IsExistingFile(last)) preset = last;
  else if (!menListFiles->Entries().empty() && IsExistingFile(menListFiles->Entries().front()))
    preset = menListFiles->Entries().front();
  else preset = AdjustPathBackslash(Settings_->Folders[dfHoroskopDateien], 0) + "*." + "DAT";
  const QString path = QString::fromStdString(preset);
  HorOpenDialog->InitialDir = FolderOf(path);
  QString name = path.mid(path.lastIndexOf('/') + 1);
  const int dot = name.indexOf('.');
  // The name becomes a pattern of the dot and three characters: "meier.dat" turns into "*.dat". A
  // name without a dot is offered as it is.
  if (dot >= 0) name = "*" + name.mid(dot, 4);
  HorOpenDialog->FileName = name;
  const QStringList parts = HorOpenDialog->Filter.toUpper().split('|');
  const QString pattern = name.toUpper();
  // Patterns stand at the odd parts. With kHoroscopeFilter, "*.AAF" is found at i = 3, giving
  // index 3 / 2 + 1 = 2. Without a match the earlier index stays; with several the last one
  // counts.
  for (int i = 1; i < parts.size(); i += 2) {
    QString p = parts[i];
    p.remove(' ');
    if (p.contains(pattern)) HorOpenDialog->FilterIndex = i / 2 + 1;
  }
}

std::string TMainForm::ApplyDefaultExtension(const std::string& fileName, const std::string& extension)
{
  // An existing file is meant as typed, even without an extension.
  if (IsExistingFile(fileName)) return fileName;
  const QString name = QFileInfo(QString::fromStdString(fileName)).fileName();
  const int dot = name.lastIndexOf('.');
  // A trailing dot does not count as an extension: "liste." loses its dot and becomes "liste.TXT",
  // the same as "liste" with ".TXT". "liste.doc" is kept.
  if (dot >= 0 && dot < name.size() - 1) return fileName;
  std::string result = fileName;
  if (dot >= 0) result.pop_back();
  return result + extension;
}

bool TMainForm::ExecuteSearchFilesDialog()
{
  PrepareHorOpenDialog();
  HorOpenDialog->Title = "Dateien für Suche auswählen";
  HorOpenDialog->Options = kOptionsB;
  return HorOpenDialog->Execute();
}

bool TMainForm::ExecuteSearchHitsDialog()
{
  // The open dialog also serves to choose a target here; kOptionsD permits a new name and asks
  // about an existing one.
  PrepareHorOpenDialog();
  HorOpenDialog->Title = "Datei für Such-Treffer auswählen";
  HorOpenDialog->Options = kOptionsD;
  return HorOpenDialog->Execute();
}

bool TMainForm::ExecuteCopyToFileDialog()
{
  PrepareHorOpenDialog();
  HorOpenDialog->Title = "Kopieren in Datei";
  HorOpenDialog->Options = kOptionsC;
  return HorOpenDialog->Execute();
}

bool TMainForm::ExecuteSaveToFileDialog()
{
  PrepareHorOpenDialog();
  HorOpenDialog->Title = "Speichern in Datei";
  HorOpenDialog->Options = kOptionsC;
  return HorOpenDialog->Execute();
}

bool TMainForm::ExecuteTextSourceDialog()
{
  // The filter and its index are put back after the dialog, also on cancel, because
  // PrepareHorOpenDialog searches whatever filter stands in the dialog. Folder and name need no
  // restoring, as it sets both anew.
  const QString previous = HorOpenDialog->Filter;
  const int previousIndex = HorOpenDialog->FilterIndex;
  HorOpenDialog->Title = "Datei mit Deutungs-Quellen festlegen";
  HorOpenDialog->Filter = kSourceFilter;
  HorOpenDialog->FilterIndex = 1;
  HorOpenDialog->Options = kOptionsC;
  HorOpenDialog->InitialDir = QString::fromStdString(AdjustPathBackslash(Settings_->Folders[dfTextDateien], 2));
  HorOpenDialog->FileName = "*.SRC";
  const bool ok = HorOpenDialog->Execute();
  HorOpenDialog->Filter = previous;
  HorOpenDialog->FilterIndex = previousIndex;
  return ok;
}

namespace {

// ".rtf" for the chosen pair "Rtf-Word-Datei (*.RTF)|*.rtf"; empty for "*.*"
// or a pair of several patterns.
std::string SelectedFilterExtension(const TFileDialog& dialog)
{
  const QStringList parts = dialog.Filter.split('|');
  // Index 2 leads to part 3, the second pattern. An index below 1 or beyond the last pair yields
  // no extension.
  const qsizetype pattern = 2 * static_cast<qsizetype>(dialog.FilterIndex) - 1;
  if (dialog.FilterIndex < 1 || pattern >= parts.size()) return {};
  static const QRegularExpression single(QStringLiteral("^\\*(\\.[A-Za-z0-9_]+)$"));
  const QRegularExpressionMatch m = single.match(parts[pattern].trimmed());
  return m.hasMatch() ? m.captured(1).toStdString() : std::string();
}

}  // namespace

bool TMainForm::ExecuteSaveAsDialog()
{
  // Run for its effect on the open dialog, whose folder, pattern and filter index are then copied
  // to the save dialog.
  PrepareHorOpenDialog();
  HorSaveDialog->Title = "Datei speichern unter";
  HorSaveDialog->Filter = HorOpenDialog->Filter;
  HorSaveDialog->FilterIndex = HorOpenDialog->FilterIndex;
  HorSaveDialog->Options = kOptionsD;
  HorSaveDialog->InitialDir = HorOpenDialog->InitialDir;
  HorSaveDialog->FileName = HorOpenDialog->FileName;
  const bool ok = HorSaveDialog->Execute();
  if (ok) {
    // The kind of file follows the extension: a bare name is saved as the filter the user chose.
    const std::string chosen = SelectedFilterExtension(*HorSaveDialog);
    HorSaveDialog->FileName = QString::fromStdString(
        ApplyDefaultExtension(HorSaveDialog->FileName.toStdString(), chosen.empty() ? ".DAT" : chosen));
  }
  // Copied back also after a cancel, so both dialogs hold the same name.
  HorOpenDialog->FileName = HorSaveDialog->FileName;
  return ok;
}

bool TMainForm::ExecutePathDialog(const QString& title, const QString& filter, const std::string& path,
                                  const std::string& extension)
{
  // Only the filter text is restored. The index may stay changed, since the other uses of
  // HorSaveDialog here set their own before executing it.
  const QString previous = HorSaveDialog->Filter;
  const QString name = QString::fromStdString(path);
  HorSaveDialog->Title = title;
  HorSaveDialog->Filter = filter;
  HorSaveDialog->FilterIndex = 1;
  HorSaveDialog->Options = kOptionsD;
  HorSaveDialog->InitialDir = FolderOf(name);
  HorSaveDialog->FileName = name.mid(name.lastIndexOf('/') + 1);
  bool ok = HorSaveDialog->Execute();
  if (ok) {
    const QString chosen = HorSaveDialog->FileName;
    // With "liste" typed and "liste.TXT" on disk, the dialog had nothing to ask about; the
    // question below covers that case, and declining it makes the result false.
    HorSaveDialog->FileName = QString::fromStdString(ApplyDefaultExtension(chosen.toStdString(), extension));
    // The dialog asked about the name as typed; the name with the extension
    // added may be another, existing file.
    if (HorSaveDialog->FileName != chosen && QFileInfo::exists(HorSaveDialog->FileName))
      ok = ConfirmBox(HorSaveDialog->FileName.toStdString() + " existiert !", mtConfirmation,
                      mbOK | mbCancel, 0, "&Überschreiben") == mrOk;
  }
  HorSaveDialog->Filter = previous;
  return ok;
}

bool TMainForm::ExecuteTextListDialog(const std::string& path)
{
  // The caller reads the chosen name from HorSaveDialog->FileName, as menExportDataClick does.
  return ExecutePathDialog("Dateiname für Textliste auswählen", kTextFilter1, path, ".TXT");
}

bool TMainForm::ExecuteWordFileDialog(const std::string& path)
{
  return ExecutePathDialog("Dateiname für Word-Datei auswählen", kWordFilter, path, ".RTF");
}

bool TMainForm::ExecuteNotesLogDialog(std::string& fileName)
{
  // The path ends in a pattern, which ExecutePathDialog splits at the last slash: the program
  // folder becomes the start folder and "*.txt" the offered name.
  const bool ok = ExecutePathDialog("Dateiname für Notiz-Protokoll", kTextFilter2,
                                    ProgramFolderName().toStdString() + "/*.txt", ".TXT");
  // A cancel empties the caller's name instead of leaving the former one.
  fileName = ok ? HorSaveDialog->FileName.toStdString() : std::string();
  return ok;
}


bool TMainForm::ExecuteExportDialog(TFileDialog& dialog, bool presetAllowed)
{
  // A preset name answers in place of the dialog and is put into HorOpenDialog only. The normal
  // way copies the chosen name there too, so a caller that allows presets must read the result
  // from HorOpenDialog.
  if (presetAllowed && !ExportPresetName.empty()) {
    HorOpenDialog->FileName = QString::fromStdString(ExportPresetName);
    return true;
  }
  const bool ok = dialog.Execute();
  // The format follows the name's extension; a name typed without one takes
  // that of the filter the user chose, so the file is written as chosen.
  if (ok && !dialog.FileName.isEmpty()) {
    const std::string extension = SelectedFilterExtension(dialog);
    if (!extension.empty())
      dialog.FileName = QString::fromStdString(ApplyDefaultExtension(dialog.FileName.toStdString(), extension));
  }
  HorOpenDialog->FileName = dialog.FileName;
  const QString folder = FolderOf(dialog.FileName);
  // Empty stands for the program folder, or for a name without a folder; PresetExport turns it
  // back into the program folder. This is stored after a cancel as well.
  Settings_->LastExportFolder =
      folder.isEmpty() || QDir(folder) == QDir(ProgramFolderName()) ? std::string() : folder.toStdString();
  return ok;
}

namespace {

// Options are not set here, so a caller has to assign them before executing the dialog, or those
// of the previous use remain.
void PresetExport(TFileDialog& dialog, const std::string& exportFolder, const QString& programFolder,
                  const QString& title, const QString& filter, const QString& name)
{
  dialog.Title = title;
  dialog.Filter = filter;
  dialog.FilterIndex = 1;
  dialog.InitialDir = exportFolder.empty() ? programFolder : QString::fromStdString(exportFolder);
  dialog.FileName = name;
}

}  // namespace

bool TMainForm::ExecuteMetafileDialog(const std::string& what)
{
  PresetExport(*HorSaveDialog, Settings_->LastExportFolder, ProgramFolderName(),
               QString::fromStdString(Format("%s als Datei speichern", what)), kMetafileFilter, "*.WMF");
  HorSaveDialog->Options = kOptionsD;
  return ExecuteExportDialog(*HorSaveDialog, true);
}

bool TMainForm::ExecuteSaveListDialog()
{
  PresetExport(*HorSaveDialog, Settings_->LastExportFolder, ProgramFolderName(), "Liste speichern unter",
               kListFilter, "*.DAT");
  // No overwrite question is asked by this dialog, unlike the one for metafiles.
  HorSaveDialog->Options = kOptionsC;
  return ExecuteExportDialog(*HorSaveDialog, true);
}

bool TMainForm::ExecuteSaveRtfDialog(bool withText)
{
  PresetExport(*HorSaveDialog, Settings_->LastExportFolder, ProgramFolderName(), "Speichern unter",
               withText ? kRtfFilter1 : kRtfFilter2, "*.rtf");
  HorSaveDialog->Options = kOptionsC;
  // Presets are not allowed, so the name always comes from the dialog and stands in HorSaveDialog.
  return ExecuteExportDialog(*HorSaveDialog, false);
}

bool TMainForm::ExecuteSaveRtfOnlyDialog() { return ExecuteSaveRtfDialog(false); }

// Reading HorSaveDialog works because ExecuteSaveRtfDialog takes no preset; a preset would stand
// only in HorOpenDialog. On cancel fileName is left untouched.
bool TMainForm::AskSaveRtfFileName(std::string& fileName)
{
  if (!ExecuteSaveRtfDialog(true)) return false;
  fileName = HorSaveDialog->FileName.toStdString();
  return true;
}
