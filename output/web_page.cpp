/*
 * Turns a horoscope file into an HTML page with a table row per record, or treats it as an index
 * and writes a list page, a CSV file and a page per target. Settings travel from the INI file
 * through the dialog's controls into the struct behind WebSettings(), where the writers find them,
 * so FormShow and OKBtnClick come before an export. WriteWebList calls WebListRow per record,
 * which puts the target's name and title into that same struct and calls WriteWebPage. Pages grow
 * as UTF-8 strings in memory and are converted and stored at the end.
 */
#include "output/web_page.h"

#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "core/codepage.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/ini_file.h"
#include "core/parameter.h"
#include "core/ui/dialog_helpers.h"
#include "data/hor_file.h"
#include "data/ui/chart_window.h"
#include "output/gif_export.h"
#include "output/web_export.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Keys in the first section start with a file's base name; the second holds what all files share,
// the CSV path and the flag images.
const char* const kSectionFiles = "Dateien";
const char* const kSectionGeneral = "General";
// The built-in flag is a transparent spacer that the web list writes beside
// itself, so that its entries line up with those of the flagged ones.
const char* const kDefaultFlag = "<img src=\"transp.gif\" width=\"18\" height=\"12\">&nbsp;";
// Must match the src in kDefaultFlag: WriteWebList stores the spacer under this name in the list
// page's folder, where the relative address looks for it.
const char* const kSpacerName = "transp.gif";
// A transparent GIF of one pixel.
constexpr unsigned char kSpacerGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04,
                                        0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                        0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// Paths from the INI file and from notes may use "\". FolderOf and FileNamePart search for "/"
// alone and rely on this conversion.
std::string Slashes(std::string path)
{
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// The folder part with its "/", empty when the path has none.
std::string FolderOf(const std::string& path)
{
  const std::string p = Slashes(path);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// The counterpart of FolderOf: "a\b.htm" splits into "a/" and "b.htm", and joining the two gives
// the path again with "/" throughout. A path ending in a separator has an empty name.
std::string FileNamePart(const std::string& path)
{
  const std::string p = Slashes(path);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The path with the extension of its file-name part replaced (or added).
std::string ChangeFileExt(const std::string& path, const std::string& extension)
{
  const std::string folder = FolderOf(path);
  std::string name = FileNamePart(path);
  // Searching the name part alone keeps a dot in a folder from counting: "web.d/page" becomes
  // "web.d/page.htm". A dot at the very start is part of the name and stays. An empty extension
  // just strips the old one, as WebListRow does to get a base name.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return folder + name + extension;
}

bool IsAbsolute(const std::string& path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

// The folder must be empty or end in "/", as FolderOf returns it, since nothing is put between the
// parts: "daten/" and "bilder\p" give "daten/bilder/p". An absolute path ignores the folder.
std::string WithFolder(const std::string& folder, const std::string& path)
{
  return IsAbsolute(path) ? Slashes(path) : folder + Slashes(path);
}

// A file's address as a page sees it: relative to the page's folder, so that
// it resolves wherever the folders are copied together.
std::string LinkFrom(const std::string& pageName, const std::string& target)
{
  // Both sides are made absolute first, so that a relative page name and an absolute target can be
  // compared. Page "/w/html/a.htm" and target "/w/gif/p01-" give "../gif/p01-"; the target may be
  // a mere stem that names no existing file.
  const QDir pageFolder = QFileInfo(QString::fromStdString(pageName)).absoluteDir();
  std::string link =
      Slashes(pageFolder.relativeFilePath(QFileInfo(QString::fromStdString(target)).absoluteFilePath()).toStdString());
  // A bare folder stays a folder that the file names go into.
  if (!target.empty() && target.back() == '/' && (link.empty() || link.back() != '/')) link += '/';
  return link;
}

// Adds the CR LF itself, so text that already ends in one, such as a cell from WebListRow, is
// appended with += instead. An empty line still adds its line end.
void Put(std::string& page, const std::string& line) { page += line + "\r\n"; }

// Written whole or not at all, in the code page of the web files.
void WriteFile(const std::string& fileName, const std::string& text)
{
  // HtmlEscape has already turned characters above 126 into entities, so the conversion matters
  // for text that skips it, such as the CSV lines and the flag tags from the INI file.
  std::string why;
  if (!WriteFileAtomic(fileName, Utf8ToWin1252(text), &why))
    throw EInOutError("Datei " + fileName + " kann nicht geschrieben werden: " + why);
}

// Fails before any picture is made when the page cannot be created.
void CheckCreatable(const std::string& fileName)
{
  if (!FileExistsOrCreatable(fileName)) throw EInOutError("Datei " + fileName + " kann nicht angelegt werden");
}

std::string LastLine(std::string notes)
{
  while (!notes.empty() && (notes.back() == '\r' || notes.back() == '\n')) notes.pop_back();
  // The trailing line ends had to go first, or the search would stop at the end of the text and
  // return nothing. "a", CR LF, "DE", CR LF gives "DE"; notes without any text give an empty
  // string.
  const size_t end = notes.find_last_of("\r\n");
  return end == std::string::npos ? notes : notes.substr(end + 1);
}

// Every <1> to <8> replaced by that character of the name, or removed.
std::string FillPlaceholders(const std::string& gifName, const std::string& name)
{
  // Counted in QString characters, because an umlaut takes two bytes in UTF-8 and would otherwise
  // be cut in half.
  const QString source = QString::fromStdString(name);
  QString out = QString::fromStdString(gifName);
  // Placeholders count from 1, the string from 0. "p<1><3>-" becomes "pbr-" for "berlin", but
  // "pa-" for "ab", which has no third character.
  for (int k = 1; k <= 8; ++k)
    out.replace(QStringLiteral("<%1>").arg(k), k <= source.size() ? QString(source.at(k - 1)) : QString());
  return out.toStdString();
}

// Writes both versions into the page. The markers are ordinary HTML comments, so a browser given
// the file as it stands shows both texts; choosing one is left to whatever evaluates the markers.
void PutLanguageBlock(std::string& page, const std::string& german, const std::string& english)
{
  Put(page, "<!-- #IfDef german -->");
  Put(page, german);
  Put(page, "<!-- #else -->");
  Put(page, english);
  Put(page, "<!-- #endif -->");
}

// The record's table row; the date in the file's own odd spacing. The
// picture is named by its path as seen from the page; a row without one is
// laid out as on a page without pictures, across both columns of a page
// that has them.
std::string PageRow(THorBasis& h, int i, int run, const TWebExportSettings& s, const std::string& pictureLink,
                    bool picture)
{
  std::string row;
  // Escaped once for two uses, the alt attribute and the heading. The attribute depends on quotes
  // being turned into entities.
  const std::string name = HtmlEscape(h.DisplayName());
  if (picture)
    Put(row, "<tr><td valign=top><img src=\"" + HtmlEscape(pictureLink) + std::to_string(run) + ".gif\" alt=\"Horoskop " +
                 name + "\" align=top width=250 height=250></td><td valign=top>");
  else
    Put(row, s.GifText ? "<tr><td valign=top colspan=2>" : "<tr><td valign=top>");
  // The anchor carries the record's own index and not the run number, so rows that share a picture
  // still have different anchors. The first record is "h0".
  Put(row, "<B><a name=\"h" + std::to_string(i) + "\">" + name + "</a></B><br>");
  const CTime& time = h.GetTime();
  Put(row, std::to_string(time.GetDay()) + ". " + std::to_string(time.GetMonth()) + " . " +
               std::to_string(time.GetYear()) + ", " + HtmlEscape(time.GetTimeText(1)) + " " +
               HtmlEscape(h.GetZoneText()) + (picture ? "<br>" : ", "));
  const COrt& place = h.GetOrt();
  Put(row, HtmlEscape(h.GetPlaceText()) + ", " + HtmlEscape(place.CountryCode) + ", " +
               HtmlEscape(FormatAngle(1, 0x9403, place.GetLongitude())) + ", " +
               HtmlEscape(FormatAngle(1, 0x1404, place.GetLatitude())) + "<br>");
  // A record without a source gets no such line. With both languages on, both captions are written
  // between markers; with neither on, the English one is used.
  if (!h.GetSource().empty()) {
    const std::string source = HtmlEscape(h.GetSource());
    if (s.Deutsch && s.Englisch)
      PutLanguageBlock(row, "Quelle/Referenz: " + source + "<br>", "Src/Ref.: " + source + "<br>");
    else if (s.Deutsch)
      Put(row, "Quelle/Referenz: " + source + "<br>");
    else
      Put(row, "Src/Ref.: " + source + "<br>");
  }
  // The long note wins over the short one, which appears only when the long one is empty.
  // WriteWebPage loads the long note into the record before it calls this.
  if (!h.LongNote.empty())
    Put(row, WebNotesHtml(h.LongNote, s.HttpExpand));
  else if (!h.GetNotiz().empty())
    Put(row, HtmlEscape(h.GetNotiz()));
  Put(row, "");
  Put(row, "</td></tr>");
  return row;
}

}  // namespace

// One instance for the dialog and the writers, returned by reference: what WebListRow assigns to
// the page name and title stays there after the export.
TWebExportSettings& WebSettings()
{
  static TWebExportSettings settings;
  return settings;
}

std::string HtmlConfigFileName()
{
  // FolderOf leaves a trailing "/", which is dropped because folder and file name are passed
  // separately. A main INI name without a folder means the current one.
  std::string folder = FolderOf(MainIniFileName());
  if (!folder.empty()) folder.pop_back();
  return PathNoCase(folder.empty() ? "." : folder, "HTMLCONF.INI");
}

std::string DefaultGifName(const std::string& baseName)
{
  const QString b = QString::fromStdString(baseName);
  // Positions past the end give an empty string instead of an invalid access, so short names work
  // too: "akt01-7x" gives "p01-7-", "abc" gives "p--".
  const auto at = [&](int n) { return n < b.size() ? QString(b.at(n)) : QString(); };
  return (QStringLiteral("p") + at(3) + at(4) + QStringLiteral("-") + at(6) + QStringLiteral("-")).toStdString();
}

// The "<name>" stays in the line as a literal placeholder, also in the INI file. WebListRow
// replaces it per target, so "berlin" starts its German line with "berlin.htm,berlin,".
std::string DefaultCsvLine(bool english)
{
  return english ? "english/<name>.htm,<name>,Horoscopes,DALVOS,en,,"
                 : "<name>.htm,<name>,Horoskope,DALVOS,de,,";
}

// The folder keeps its case, since changing it could name a different folder on a case-sensitive
// file system: "Web\Berlin.HTM" becomes "Web/berlin.htm". Lowering through QString also covers
// umlauts.
std::string LowerFileNamePart(const std::string& path)
{
  return FolderOf(path) + QString::fromStdString(FileNamePart(path)).toLower().toStdString();
}

// The value is finished HTML and goes into the list cell unescaped, so an INI entry has to hold
// the whole image tag. An empty key returns the spacer without opening the INI file, and an
// unknown key falls back to it as well.
std::string HtmlFlagImage(const std::string& key)
{
  if (key.empty()) return kDefaultFlag;
  TIniFile ini(HtmlConfigFileName());
  return ini.ReadString(kSectionGeneral, key, kDefaultFlag);
}

// Defaults are set first and then passed as the fallback of each read, so a missing key leaves its
// default in place. GifCreate is not touched, because it is not kept in the INI file.
void LoadWebSettings(const std::string& baseName, TWebExportSettings& s)
{
  s.HtmlName = baseName;
  s.Title = "Aktuelle Daten";
  s.GifName = DefaultGifName(baseName);
  s.GifText = s.Deutsch = s.Englisch = s.HttpExpand = true;
  s.FlagGifs = false;
  s.CsvGer = DefaultCsvLine(false);
  s.CsvEng = DefaultCsvLine(true);
  TIniFile ini(HtmlConfigFileName());
  s.Title = ini.ReadString(kSectionFiles, baseName + "-Titel", s.Title);
  s.GifName = LowerFileNamePart(ini.ReadString(kSectionFiles, baseName + "-GifName", s.GifName));
  s.HtmlName = LowerFileNamePart(ini.ReadString(kSectionFiles, baseName + "-HtmlName", s.HtmlName));
  s.CsvGer = ini.ReadString(kSectionFiles, baseName + "-CsvGer", s.CsvGer);
  s.CsvEng = ini.ReadString(kSectionFiles, baseName + "-CsvEng", s.CsvEng);
  s.CsvPath = ini.ReadString(kSectionGeneral, "CsvPath", "");
  // A missing key reads as 255, which contains all five option bits, so a file without stored
  // settings starts with every one of these options on. A stored 13 is 1 + 4 + 8: pictures and
  // both languages on, links and flags off.
  const int options = ini.ReadInteger(kSectionFiles, baseName + "-GifOptionen", 255);
  s.GifText = options & goGifText;
  s.Deutsch = options & goDeutsch;
  s.Englisch = options & goEnglisch;
  s.HttpExpand = options & goHttpExpand;
  s.FlagGifs = options & goFlagGifs;
}

void StoreWebSettings(const std::string& baseName, TWebExportSettings& s, const std::string& fileFolder)
{
  // Normalised in the struct before saving, so that the export that follows uses the same names as
  // the INI file.
  s.GifName = LowerFileNamePart(s.GifName);
  s.HtmlName = LowerFileNamePart(s.HtmlName);
  {
    TIniFile ini(HtmlConfigFileName());
    ini.WriteString(kSectionFiles, baseName + "-Titel", s.Title);
    ini.WriteString(kSectionFiles, baseName + "-GifName", s.GifName);
    ini.WriteString(kSectionFiles, baseName + "-HtmlName", s.HtmlName);
    ini.WriteString(kSectionFiles, baseName + "-CsvGer", s.CsvGer);
    ini.WriteString(kSectionFiles, baseName + "-CsvEng", s.CsvEng);
    ini.WriteString(kSectionGeneral, "CsvPath", s.CsvPath);
    // The bits are distinct, so adding them equals combining them with "or".
    ini.WriteInteger(kSectionFiles, baseName + "-GifOptionen",
                     (s.GifText ? goGifText : 0) + (s.Deutsch ? goDeutsch : 0) + (s.Englisch ? goEnglisch : 0) +
                         (s.HttpExpand ? goHttpExpand : 0) + (s.FlagGifs ? goFlagGifs : 0));
    ini.UpdateFile();
  }
  // From here on only the struct changes. The INI file has the path as it was entered, so an empty
  // entry stays empty there and is worked out anew for each horoscope file.
  s.CsvPath = Slashes(s.CsvPath);
  if (s.CsvPath.empty()) s.CsvPath = FolderOf(s.HtmlName);
  // A relative path is taken from the horoscope file's folder. With an empty entry, HTML name
  // "html/liste" and folder "/d/", the path becomes "html/" and then "/d/html/".
  if (s.CsvPath.empty() || !IsAbsolute(s.CsvPath)) s.CsvPath = fileFolder + s.CsvPath;
  if (s.CsvPath.empty() || s.CsvPath.back() != '/') s.CsvPath += '/';
}

// Leaves the body open: the callers append their table and the closing tags.
std::string WebPageHead(const TWebExportSettings& s)
{
  std::string page;
  Put(page, "<html>");
  Put(page, "<head>");
  const size_t bar = s.Title.find('|');
  // A title such as "Daten|Data" is split at the first bar, and only when both languages are on.
  // In other cases the title is used whole and the two parts below go unused.
  const bool bilingual = s.Deutsch && s.Englisch && bar != std::string::npos;
  const std::string german = HtmlEscape(s.Title.substr(0, bar));
  const std::string english = bilingual ? HtmlEscape(s.Title.substr(bar + 1)) : std::string();
  if (bilingual)
    PutLanguageBlock(page, "<title>DALVOS-" + german + "</title>", "<title>DALVOS-" + english + "</title>");
  else
    Put(page, "<title>DALVOS-" + HtmlEscape(s.Title) + "</title>");
  Put(page, "</head>");
  Put(page, "<body bgcolor=\"#F0F0C1\">");
  if (bilingual)
    PutLanguageBlock(page, "<h1>" + german + "</h1>", "<h1>" + english + "</h1>");
  else
    Put(page, "<h1>DALVOS-" + HtmlEscape(s.Title) + "</h1>");
  return page;
}

void WriteWebPage(CHorDatei& file, IChartWindow* chart)
{
  TWebExportSettings& s = WebSettings();
  const std::string folder = FolderOf(file.GetFileName());
  const std::string pageName = ChangeFileExt(s.HtmlName, ".htm");
  CheckCreatable(pageName);
  std::string page = WebPageHead(s);
  Put(page, "<table border=1 cellpadding=6 width=95%>");
  // The GIF name is taken relative to the horoscope file's folder, while the page name is used as
  // it stands. The link is therefore computed between the two and lacks only the run number and
  // ".gif".
  const std::string pictureLink = LinkFrom(pageName, WithFolder(folder, s.GifName));
  std::unique_ptr<TdlgWmf2Gif> pictures;
  // One picture dialog serves all records. Without a chart window, or with picture creation off,
  // it stays null and existing pictures can still be linked.
  if (s.GifCreate && chart) pictures = std::make_unique<TdlgWmf2Gif>();
  const std::string credit = Parameter() ? Parameter()->Main.Page.User : std::string();
  for (int i = 0; i < file.Count(); ++i) {
    std::unique_ptr<THorBasis> h;
    file.LoadHoroscope(i, h);
    if (!h) continue;
    file.LoadNotes(i, h->LongNote);
    // The run number is the index of the first of a series of equal records. If records 4 to 6 are
    // equal, the picture is made at 4 and the rows of 5 and 6 refer to the same file.
    const int run = FindStartOfEqualRun(file, i, *h);
    const std::string pictureBase = WithFolder(folder, s.GifName) + std::to_string(run);
    // The row with and without its picture: which one goes into the page is
    // known once the picture was made or not.
    const std::string rowWith = s.GifText ? PageRow(*h, i, run, s, pictureLink, true) : std::string();
    // Both rows have to be finished before the picture is made, because the record is handed to
    // the chart window there and can no longer be read afterwards.
    const std::string rowWithout = PageRow(*h, i, run, s, pictureLink, false);
    bool cancelled = false;
    if (pictures && i == run) {
      pictures->BaseName = pictureBase;
      pictures->CreditName = credit;
      // The record's own chart; the window shows its own again afterwards.
      chart->ShowHoroscopeWhile(std::move(h), [&] {
        pictures->show();
        // show() only queues the painting. The events are handled here because the conversion
        // follows within the same call and would leave the dialog undrawn.
        QApplication::processEvents();
        QApplication::processEvents();
        try {
          pictures->Convert(DrawChartPicture(*chart));
        } catch (...) {
          // Takes the dialog off the screen before the exception passes through the chart window's
          // call.
          pictures->hide();
          throw;
        }
        pictures->hide();
      });
      cancelled = pictures->ModalResult == mrCancel;
    }
    // "GIFs vorsehen" names the pictures of the records, those made now or by
    // an earlier export; a picture that is not there would show as an empty
    // frame, so its row goes without.
    page += s.GifText && QFileInfo(QString::fromStdString(pictureBase + ".gif")).isFile() ? rowWith : rowWithout;
    // Tested because the chart window may have taken the record over above.
    if (h) FreeOwnedHoroscope(h);
    // Leaves the loop after the row was added, so a cancelled export still closes its tags and
    // stores a complete page up to this record.
    if (cancelled) break;
  }
  Put(page, "</table>");
  Put(page, "</body>");
  Put(page, "</html>");
  // The page's text is stored in this one step. An exception in the loop skips it, so no half page
  // is written.
  WriteFile(pageName, page);
}

std::string WebListRow(CHorDatei& file, int i, std::string& csv, IChartWindow* chart)
{
  TWebExportSettings& s = WebSettings();
  std::unique_ptr<THorBasis> h;
  file.LoadHoroscope(i, h);
  // A record that cannot be loaded still fills its cell, which keeps the two columns of the list
  // in place.
  if (!h) return "<td>&nbsp;</td>\r\n";
  std::string notes;
  file.LoadNotes(i, notes);
  // The last line of the notes serves as the key of the flag image.
  const std::string flag = s.FlagGifs ? HtmlFlagImage(LastLine(notes)) : std::string();
  const std::string displayName = h->DisplayName();
  const std::string name = HtmlEscape(displayName);

  const std::string folder = FolderOf(file.GetFileName());
  const std::string target = Slashes(h->GetNotiz());
  std::string path;
  // The first existing file wins. For note "D\berlin.dat" in an index in "/h/" the order is
  // "D/berlin.dat", "/h/D/berlin.dat", "/h/berlin.dat". An empty note matches nothing.
  for (const std::string& candidate : {target, WithFolder(folder, target), folder + FileNamePart(target)})
    if (!target.empty() && QFileInfo(QString::fromStdString(candidate)).isFile()) {
      path = candidate;
      break;
    }
  std::unique_ptr<CHorDatei> targetFile = path.empty() ? nullptr : OpenHorDatei(path, omReadOnly);
  // Without a target that can be opened, the cell shows the plain name: no link, no CSV lines and
  // no page.
  if (!targetFile) {
    FreeOwnedHoroscope(h);
    return "<td>" + flag + "<B>" + name + "</B></td>\r\n";
  }
  const std::string lowerName = QString::fromStdString(FileNamePart(path)).toLower().toStdString();
  const std::string base = ChangeFileExt(lowerName, "");
  // Both lines are added whichever languages are switched on; the caller collects them and writes
  // the file after the last record.
  csv += ReplaceAllNoCase(s.CsvGer, "<name>", base) + "\r\n";
  csv += ReplaceAllNoCase(s.CsvEng, "<name>", base) + "\r\n";
  const std::string htm = base + ".htm";
  // The bare file name is enough as address, because the list and the target pages share the
  // folder of the HTML name.
  const std::string row = "<td>" + flag + "<B><a href=\"" + HtmlEscape(htm) + "\">" + name + "</a></B></td>\r\n";

  // Only the file name is exchanged. The folder must survive, as the next record takes it from
  // here again.
  s.HtmlName = FolderOf(s.HtmlName) + htm;
  // The name stands on both sides of the bar so that WebPageHead finds a title for each language.
  // It is passed unescaped, since that function escapes it.
  s.Title = displayName + "|" + displayName;
  // Kept because filling the placeholders destroys them. The original is put back on both ways
  // out, or later targets would get their pictures under this target's name.
  const std::string savedGifName = s.GifName;
  s.GifName = FillPlaceholders(s.GifName, base);
  // The name was copied out above, so the record can go before the target's page is made.
  FreeOwnedHoroscope(h);
  try {
    WriteWebPage(*targetFile, chart);
  } catch (...) {
    s.GifName = savedGifName;
    throw;
  }
  s.GifName = savedGifName;
  return row;
}

void WriteWebList(CHorDatei& file, IChartWindow* chart)
{
  TWebExportSettings& s = WebSettings();
  // The names and the head of the list are settled before the loop, since WebListRow overwrites
  // the page name and title they are built from.
  const std::string base = file.GetBaseName();
  const std::string csvName = s.CsvPath + base + ".csv";
  const std::string listName = FolderOf(s.HtmlName) + base + ".htm";
  CheckCreatable(csvName);
  CheckCreatable(listName);
  std::string csv;
  std::string list = WebPageHead(s);
  Put(list, "<table border=0 cellpadding=2 width=95%>");
  const int last = file.LastPosition();
  // The second column starts at half + 1. Seven records give last = 6 and half = 3, so the rows
  // are 0 and 4, 1 and 5, 2 and 6, and 3 with an empty cell. The CSV lines follow this row order.
  const int half = last / 2;
  // The test of last is needed for a file without records: -1 / 2 is 0 in C++, so the loop would
  // otherwise run once.
  for (int k = 0; last >= 0 && k <= half; ++k) {
    Put(list, "<tr>");
    list += WebListRow(file, k, csv, chart);
    list += k + half + 1 <= last ? WebListRow(file, k + half + 1, csv, chart) : std::string("<td>&nbsp;</td>\r\n");
    Put(list, "</tr>");
  }
  Put(list, "</table>");
  Put(list, "</body>");
  Put(list, "</html>");
  // The target pages are already stored by now. If one of them throws, neither the CSV file nor
  // the list is written.
  WriteFile(csvName, csv);
  WriteFile(listName, list);
  const std::string spacer = FolderOf(listName) + kSpacerName;
  // The spacer is needed only when some cell uses the default flag, and a file already there is
  // left alone.
  if (list.find(kDefaultFlag) != std::string::npos && !QFileInfo::exists(QString::fromStdString(spacer))) {
    std::string why;
    // Goes past WriteFile, whose code page conversion would change the binary bytes. The range
    // constructor keeps the zero bytes.
    if (!WriteFileAtomic(spacer, std::string(std::begin(kSpacerGif), std::end(kSpacerGif)), &why))
      throw EInOutError("Datei " + spacer + " kann nicht geschrieben werden: " + why);
  }
}

TdlgHtmlKonfig::TdlgHtmlKonfig(QWidget* parent) : QDialog(parent)
{
  setObjectName("dlgHtmlKonfig");
  setWindowTitle("HTML-Konfiguration");
  auto* form = new QFormLayout;
  // Takes the member pointer by reference and fills it. The buddy makes the "&" letter of a
  // caption jump to its field.
  const auto edit = [&](QLineEdit*& e, const char* name, const char* caption) {
    e = new QLineEdit(this);
    e->setObjectName(name);
    auto* label = new QLabel(QString::fromUtf8(caption), this);
    label->setBuddy(e);
    form->addRow(label, e);
  };
  edit(edDatei, "edDatei", "Datei:");
  // The text is the prefix of the INI keys, for loading and storing alike, so it must not change
  // while the dialog is open.
  edDatei->setReadOnly(true);
  edit(edTitel, "edTitel", "&Titel:");
  edit(edHtmlName, "edHtmlName", "&HTML-Name:");
  edit(edGifName, "edGifName", "&GIF-Name:");
  edit(edCsvGer, "edCsvGer", "CSV &deutsch:");
  edit(edCsvEng, "edCsvEng", "CSV &englisch:");
  edit(edCsvPath, "edCsvPath", "CSV-&Pfad:");
  auto* boxes = new QGridLayout;
  const auto check = [&](QCheckBox*& c, const char* name, const char* caption, int row, int column) {
    c = new QCheckBox(QString::fromUtf8(caption), this);
    c->setObjectName(name);
    boxes->addWidget(c, row, column);
  };
  check(ckGifText, "ckGifText", "GIFs vorsehen", 0, 0);
  check(ckGifCreate, "ckGifCreate", "GIFs erzeugen", 1, 0);
  check(ckDeutsch, "ckDeutsch", "Deutsch", 0, 1);
  check(ckEnglisch, "ckEnglisch", "Englisch", 1, 1);
  check(ckHttpExpand, "ckHttpExpand", "Http expandieren", 0, 2);
  check(ckFlagGifs, "ckFlagGifs", "Flag-Gifs", 1, 2);
  QDialogButtonBox* buttons = OkCancelButtons(this);
  // The buttons merely close the dialog with a result. Loading and storing happen in FormShow and
  // OKBtnClick, which this constructor does not connect.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(boxes);
  layout->addWidget(buttons);
  // One size, with room for some 48 characters of a path: nothing here grows
  // with the window, and a window manager draws no resize bar under a window
  // of fixed size.
  for (QLineEdit* e : {edDatei, edTitel, edHtmlName, edGifName, edCsvGer, edCsvEng, edCsvPath})
    e->setMinimumWidth(48 * e->fontMetrics().averageCharWidth());
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TdlgHtmlKonfig::FormShow()
{
  // Whoever opens the dialog may disable this box, and a tick from an earlier use must then not
  // remain. Otherwise it keeps its state, as the INI file holds no value for it.
  if (!ckGifCreate->isEnabled()) ckGifCreate->setChecked(false);
  TWebExportSettings& s = WebSettings();
  // edDatei has to hold the base name before this call.
  LoadWebSettings(edDatei->text().toStdString(), s);
  edTitel->setText(QString::fromStdString(s.Title));
  edHtmlName->setText(QString::fromStdString(s.HtmlName));
  edGifName->setText(QString::fromStdString(s.GifName));
  edCsvGer->setText(QString::fromStdString(s.CsvGer));
  edCsvEng->setText(QString::fromStdString(s.CsvEng));
  edCsvPath->setText(QString::fromStdString(s.CsvPath));
  ckGifText->setChecked(s.GifText);
  ckDeutsch->setChecked(s.Deutsch);
  ckEnglisch->setChecked(s.Englisch);
  ckHttpExpand->setChecked(s.HttpExpand);
  ckFlagGifs->setChecked(s.FlagGifs);
}

void TdlgHtmlKonfig::OKBtnClick()
{
  TWebExportSettings& s = WebSettings();
  s.Title = edTitel->text().toStdString();
  s.HtmlName = edHtmlName->text().toStdString();
  s.GifName = edGifName->text().toStdString();
  s.CsvGer = edCsvGer->text().toStdString();
  s.CsvEng = edCsvEng->text().toStdString();
  s.CsvPath = edCsvPath->text().toStdString();
  s.GifText = ckGifText->isChecked();
  // Asks again whether the box is enabled, so a disabled one can never start picture creation.
  s.GifCreate = ckGifCreate->isEnabled() && ckGifCreate->isChecked();
  s.Deutsch = ckDeutsch->isChecked();
  s.Englisch = ckEnglisch->isChecked();
  s.HttpExpand = ckHttpExpand->isChecked();
  s.FlagGifs = ckFlagGifs->isChecked();
  // Comes last because it works on the struct in place, lowering the file names and completing the
  // CSV path. FileFolder must be set by then and end in "/", since the path is simply appended to
  // it.
  StoreWebSettings(edDatei->text().toStdString(), s, FileFolder);
}
