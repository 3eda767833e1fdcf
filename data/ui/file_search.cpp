/*
 * Carries out one file search from the settings the dialog left in the parameters. RunFileSearch
 * turns them into a request and hands it to a TSearchRun, which walks either the window's own file
 * or a list of files opened read-only. Each record tested goes through MatchRecord. Depending on
 * the hit mode, a match is selected or offered to the user, marked, or copied into a hits file.
 * When copying, the hits file must be open before the walk begins, and ReportHits writes it out at
 * the end. The walks handle messages now and then, so that the user can abort them.
 */
#include "data/ui/file_search.h"

#include "calc/horoscope.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/parameter.h"
#include "core/text_services.h"
#include "data/hor_file.h"
#include "data/hor_file_replace.h"
#include "data/ui/file_commands.h"
#include "data/ui/file_dialogs.h"
#include "data/ui/file_search_formula.h"
#include "data/ui/file_window_form.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <charconv>
#include <deque>
#include <set>

bool SameHoroscopeFile(const std::string& a, const std::string& b);

// The queue gives the breadth-first order: sub-folders are appended behind the folders still
// waiting. Within a folder the names are sorted without regard to case, and unreadable files are
// left out.
std::vector<std::string> CollectHoroscopeFiles(const std::string& folder)
{
  std::vector<std::string> files;
  std::deque<QString> folders{QString::fromStdString(folder)};
  std::set<QString> seen;
  while (!folders.empty()) {
    const QDir dir(folders.front());
    folders.pop_front();
    const QString canonical = dir.canonicalPath();
    // A folder that does not exist has an empty canonical path. A link back to a parent resolves
    // to a path already in the set; without this test such a link would keep the queue filled
    // forever.
    if (canonical.isEmpty() || !seen.insert(canonical).second) continue;
    for (const char* pattern : {"*.dat", "*.aaf"}) {
      QDir d(dir);
      d.setNameFilters({QString::fromLatin1(pattern)});
      d.setFilter(QDir::Files | QDir::Readable);
      d.setSorting(QDir::Name | QDir::IgnoreCase);
      // QDir matches the patterns without regard to case.
      for (const QFileInfo& f : d.entryInfoList()) files.push_back(f.filePath().toStdString());
    }
    // The Hidden filter lets in folders that carry a hidden attribute; names with a leading dot,
    // which it lets in too, are dropped again in the loop below.
    const QFileInfoList subs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                 QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subs)
      if (!sub.fileName().startsWith(QLatin1Char('.'))) folders.push_back(sub.filePath());
  }
  return files;
}

// Search text and record text must both pass through here, because the comparison is a plain
// substring search. "Anna" becomes "ANNA" in the second loop; a single byte from 0x80 up sends the
// whole text to NormalizeText instead.
std::string FoldSearchText(const std::string& text)
{
  // Plain ASCII only needs upper case; the full folding is for the rest.
  for (unsigned char c : text)
    if (c >= 0x80) return NormalizeText(text, kNormFoldAccents);
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A formula request relies on a condition compiled beforehand and ignores Field and Text. A text
// request looks for Text as a substring of one field. A horoscope that cannot be loaded counts as
// no match.
bool MatchRecord(CHorDatei& file, int n, const TSearchRequest& request)
{
  if (request.Formula) {
    std::unique_ptr<THorBasis> h = file.GetHoroscope(n);
    if (!h) return false;
    const bool result = SearchFormula().Matches(*h);
    THorBasis0::SetStoredSafe(h.get(), 1);
    return result;
  }
  std::string text;
  switch (request.Field) {
  case TdlgRecherche::sfName: text = file.GetFullName(n); break;
  case TdlgRecherche::sfText: file.LoadNotes(n, text); break;
  case TdlgRecherche::sfQuelle: text = file.GetQuelle(n); break;
  case TdlgRecherche::sfIndex: text = file.GetIndexCode(n, 0); break;
  case TdlgRecherche::sfOrt: text = file.GetOrt(n); break;
  // The mark itself is the answer here, so the search text plays no part.
  case TdlgRecherche::sfMarkierung: return file.TestState(n, hsMarked);
  default: break;
  }
  if (!request.CaseSensitive) text = FoldSearchText(text);
  // An empty search text matches, which lets a search among the marked records (SearchIn 3) run
  // without a text. A field with no case above leaves the record's text empty and so fails any
  // non-empty search text.
  return request.Text.empty() || text.find(request.Text) != std::string::npos;
}

namespace {

// Replaces the first '%' together with the character after it, whatever that is: "%s existiert !"
// and "a.dat" give "a.dat existiert !". A mask without '%' comes back unchanged.
std::string Fill1(std::string mask, const std::string& value)
{
  const size_t at = mask.find('%');
  if (at != std::string::npos) mask.replace(at, 2, value);
  return mask;
}

// Takes the part after the last dot: "a.b.dat" gives ".dat". A name that ends in a dot gives an
// empty text, just like a name without a dot.
std::string FileExt(const std::string& name)
{
  const QFileInfo info(QString::fromStdString(name));
  const QString suffix = info.suffix();
  return suffix.isEmpty() ? std::string() : "." + suffix.toStdString();
}

// Serves a single search: the caller fills Request, calls OpenHitsFile if hits are to be copied,
// and then one of the two search methods. The window and the settings are held by reference and
// must outlive the object.
class TSearchRun {
public:
  TSearchRun(TEditForm& window, const TSearchSettings& s, std::string shown)
      : Window_(window), S_(s), Shown_(std::move(shown))
  {
    // The cut is made on the QString, so an umlaut of two bytes counts as one character and is not
    // split. A text of 15 characters stays whole; one of 16 shows its first 15 and "...".
    const QString q = QString::fromStdString(Shown_);
    Cut_ = q.size() > 15 ? (q.left(15) + QStringLiteral("...")).toStdString() : Shown_;
  }

  TSearchRequest Request;

  // On true, Hits_ is open and HitsName_ is set. On false, after a cancel, a refusal or a failed
  // opening, the caller gives up the search before any record is tested.
  bool OpenHitsFile()
  {
    std::string name = FileCommands().ExecuteSearchHitsDialog();
    if (name.empty()) return false;
    CHorDatei& open = *Window_.Datei();
    const std::string ext = FileExt(name);
    // A name without an extension takes that of the open file. A trailing dot is removed first, so
    // that "treffer." does not end up with two dots.
    if (ext.empty() || ext == ".") {
      if (!name.empty() && name.back() == '.') name.pop_back();
      name += "." + open.GetExtension();
    }
    // Compared after the extension was completed, since "a" may have just become the open file's
    // "a.dat".
    if (SameHoroscopeFile(name, open.GetFileName())) {
      ConfirmBox("Trefferdatei darf nicht die offene Datei sein!", mtWarning, mbOK);
      return false;
    }
    int mode = 1;
    if (QFileInfo::exists(QString::fromStdString(name))) {
      // The two captions stand for Yes and No: Yes appends, No replaces the old file. Any other
      // answer ends the search.
      const int answer = ConfirmBox(Fill1("%s existiert !", name), mtConfirmation, mbYes | mbNo | mbCancel, 0,
                                    "&Anhängen\t&Löschen");
      if (answer != mrYes && answer != mrNo) return false;
      mode = answer == mrYes ? 0 : 1;
    } else if (ConfirmBox(Fill1("Datei %s neu anlegen ?", name), mtConfirmation, mbYes | mbNo) != mrYes) {
      return false;
    }
    if (mode == omCreate) {
      // The hits go into a file beside the old one, which they replace
      // with its notes only once the search is over and the file whole.
      Replace_ = std::make_unique<THorFileReplace>(name, HorFileKindOf(name), THorFileReplace::rmWhole);
      if (Replace_->Begin()) Hits_ = Replace_->OpenScratch();
    } else {
      Hits_ = OpenHorDateiToWrite(name);
      // A hits file that cannot take the hits is refused once, not per hit.
      if (Hits_ && Hits_->RefuseIfWriteProtected()) Hits_.reset();
      if (Hits_) Hits_->SetNamed(true);
    }
    if (!Hits_) {
      Replace_.reset();
      return false;
    }
    HitsName_ = name;
    return true;
  }

  // Needs an open Hits_. The append runs through Losses_, which collects what the hits file could
  // not keep until ReportHits tells it. A record that yields no horoscope is passed over.
  void CopyHit(CHorDatei& file, int n)
  {
    std::unique_ptr<THorBasis> h;
    file.Bulk = true;
    file.LoadHoroscope(n, h);
    file.Bulk = false;
    if (h) {
      Losses_.Store(*Hits_, *h, [&] { return Hits_->Append(*h); });
      THorBasis0::SetStoredSafe(h.get(), 1);
    }
  }

  // Unless hits are copied, each match stops at a question: open the file at that record, go on,
  // or end the search.
  void SearchFiles(const std::vector<std::string>& files)
  {
    IMainWindow& main = MainWindow();
    const int count = static_cast<int>(files.size());
    bool stop = false;
    for (int k = 0; k < count && !stop; ++k) {
      // The hits file is not searched while it grows.
      if (Hits_ && SameHoroscopeFile(files[k], HitsName_)) continue;
      // Read only: a file that another program has open is searched too,
      // without a word.
      std::unique_ptr<CHorDatei> f = OpenHorDatei(files[k], omReadOnly);
      if (!f) continue;
      // A single file's gauge follows its records.
      const double base = count > 1 ? 100.0 * k / (count - 1) : 0.0;
      main.ShowProgress(spNewText, "Suche nach \"" + Cut_ + "\" in Datei " + files[k] + "|Suche abbrechen?", base);
      main.ProcessMessages();
      const int last = f->LastPosition();
      for (int i = 0; i <= last; ++i) {
        // The gauge moves within a file by its records. With five files, a record halfway through
        // the third (k 2) gives (0.5 + 2) / 4 * 100 = 62.5. A file with one record is left out, as
        // there is no range to divide by.
        if (f->Count() > 1) {
          const double part = static_cast<double>(i) / last;
          main.ShowProgress(spNewText, {}, count > 1 ? (part + k) / (count - 1) * 100.0 : part * 100.0);
          if (i % 64 == 0) main.ProcessMessages();
          if (main.AbortRequested()) break;
        }
        if (!MatchRecord(*f, i, Request)) continue;
        if (S_.Hits == 2) {
          CopyHit(*f, i);
          continue;
        }
        const std::string question = "\"" + Shown_ + "\" gefunden in Datei \"" + files[k] + "\" : \"" +
                                     f->GetFullName(i) + "\"";
        const int answer = ShowMessageForm("", question, mtCustom, false, 0, "Ö&ffnen\t&Weiter\tAbbruch", 2,
                                           mbYes | mbNo | mbCancel);
        if (answer == mrYes) {
          if (Window_.Datei()->QuerySave(false) != mrCancel) {
            // The read-only object is released before the window opens the same file. Nothing
            // below may use it any more, which the break ensures.
            f.reset();
            Window_.Open(files[k]);
            Window_.SetItemIndex(i);
          }
          main.SetAbortFlag(true);
          stop = true;
          break;
        }
        if (answer != mrNo) {
          main.SetAbortFlag(true);
          stop = true;
          break;
        }
      }
      // The break in the record loop leaves just the current file; this one ends the walk over the
      // files.
      if (main.AbortRequested()) break;
    }
    // Also reached after an abort, so the hits copied up to then are still written.
    if (S_.Hits == 2) ReportHits();
  }

  void SearchOpenFile()
  {
    IMainWindow& main = MainWindow();
    CHorDatei& file = *Window_.Datei();
    const int last = file.LastPosition();
    bool found = false;
    main.ShowProgress(spNewText, "Suche nach \"" + Cut_ + "\"|Suche abbrechen?", 0);
    // The next hit is looked for after the selected record; marking and
    // copying all hits test every record, the selected one too.
    const int first = S_.Hits == 0 ? Window_.GetItemIndex() + 1 : 0;
    // With entry 4 selected, the search for the next hit starts at 5; with nothing selected the
    // index is -1 and it starts at 0.
    for (int i = first; i <= last; ++i) {
      if (i % 256 == 0) {
        main.ShowProgress(spNewText, {}, 100.0 * i / (last + 1));
        main.ProcessMessages();
        if (main.AbortRequested()) break;
      }
      if (S_.SearchIn == 3 && !file.TestState(i, hsMarked)) continue;
      if (!MatchRecord(file, i, Request)) continue;
      if (S_.Hits == 0) {
        found = true;
        main.ShowStatusText({});
        Window_.SetItemIndex(i);
        break;
      }
      if (S_.Hits == 1) file.SetState(i, hsMarked, ssSet);
      else CopyHit(file, i);
    }
    main.ShowStatusText({});
    if (S_.Hits == 0 && !found) ConfirmBox(Fill1("\"%s\" nicht gefunden", Shown_), mtInformation, mbOK);
    else if (S_.Hits == 1) Window_.RepaintList();
    else if (S_.Hits == 2) ReportHits();
  }

  // The count is read before the file object goes. Both objects are released before the window may
  // open the hits file, so that it is not held open here at the same time.
  void ReportHits()
  {
    MainWindow().ShowStatusText({});
    if (!Hits_) return;
    const int count = Hits_->Count();
    const bool written = Replace_ ? Replace_->CommitFile(*Hits_, false) : Hits_->QuerySave(true) == 1;
    Hits_.reset();
    Replace_.reset();
    // A failure was told with its cause.
    if (!written) return;
    Losses_.Report(TitleOf(HitsName_));
    if (count == 0) {
      ConfirmBox("Es wurden keine Treffer gefunden!", mtInformation, mbOK);
      return;
    }
    const std::string text = "Es wurden " + std::to_string(count) + " Treffer in Datei \"" + HitsName_ +
                             "\" geschrieben.";
    if (ShowMessageForm("", text, mtCustom, false, 0, "Ö&ffnen\tAbbruch", 0, mbOK | mbCancel) != mrOk) return;
    // Cancel keeps the present file in the window; the hits file is already written by then.
    if (Window_.Datei()->QuerySave(false) == mrCancel) return;
    Window_.Open(HitsName_);
  }

private:
  TEditForm& Window_;
  const TSearchSettings& S_;
  std::string Shown_;
  std::string Cut_;
  // Declared before the hits file, which it outlives.
  std::unique_ptr<THorFileReplace> Replace_;
  std::unique_ptr<CHorDatei> Hits_;
  std::string HitsName_;
  TStoreLosses Losses_;  // what the hits file could not keep of the hits
};

}  // namespace

// The dialog's own object supplies just the formula; all other choices are read from the
// parameters after OK.
void RunFileSearch(TEditForm& window, int page)
{
  CHorDatei* file = window.Datei();
  CParameter* p = Parameter();
  if (!file || !p) return;
  std::string formula;
  {
    TdlgRecherche dialog(&window);
    dialog.SetLastValid(file->LastPosition());
    dialog.SetMarkedCount(file->MarkedCount());
    dialog.SetPage(page);
    if (dialog.Execute() != mrOk) return;
    formula = dialog.Formula();
  }
  const TSearchSettings& s = p->Main.Search;
  const bool formulaPage = s.Page != 0;
  // Compile leaves the condition in the formula service, where MatchRecord uses it for each
  // record.
  if (formulaPage && !SearchFormula().Compile(formula)) return;
  if (!formulaPage && s.SearchIn != 3 && s.Text.empty()) return;
  // A number is a jump, not a search: " 12 " selects entry 12. Text that does not begin with a
  // number leaves n at -1, which SetItemIndex ignores.
  if (!formulaPage && s.FieldNo == TdlgRecherche::sfNummer) {
    int n = -1;
    const std::string t = TrimBlanks(s.Text);
    std::from_chars(t.data(), t.data() + t.size(), n);
    window.SetItemIndex(n);
    return;
  }
  TSearchRun run(window, s, formulaPage ? formula : s.Text);
  run.Request.Formula = formulaPage;
  run.Request.Field = s.FieldNo;
  run.Request.CaseSensitive = s.CaseSensitive;
  // Folded once here, because MatchRecord folds just the record's side.
  run.Request.Text = formulaPage ? std::string() : (s.CaseSensitive ? s.Text : FoldSearchText(s.Text));

  std::vector<std::string> files;
  if (s.SearchIn == 1) {
    files = CollectHoroscopeFiles(p->Folders[dfHoroskopDateien]);
  } else if (s.SearchIn == 2) {
    if (!FileCommands().ExecuteSearchFilesDialog(files)) return;
  }
  // Asked last, when the files to search are settled, so a cancel before this point has touched no
  // hits file.
  if (s.Hits == 2 && !run.OpenHitsFile()) return;
  if (s.SearchIn == 1 || s.SearchIn == 2) run.SearchFiles(files);
  else run.SearchOpenFile();
  MainWindow().ShowStatusText({});
}
