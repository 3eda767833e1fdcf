#pragma once
// The direct RTF export: a one-off RTF document written straight into a file
// from what a window shows — the lines of a list or table with their tab
// stops, a chart picture with the data of its horoscope, a link to a picture
// file. It knows no paragraph styles; every paragraph carries fixed words.
//
// The file is 8-bit RTF in the Windows code page with CR LF line ends; every
// text from horoscopes, notes, lists, titles and paths goes through
// MarkupToRtf (core/markup_rtf.h), so braces, backslashes and characters
// beyond ASCII can never break the document.
//
// Calling order: RtfExportOpen, any paragraph operations, RtfExportClose.
// The document is written beside the file and takes its name only when it
// is whole, at RtfExportClose: until then, and whenever writing fails (a
// full disk), a file of that name stays as it was. Write errors (and a
// picture that cannot be read) raise EInOutError, which says why; the export
// is then closed. A record that goes away open leaves nothing behind.

#include <memory>
#include <string>
#include <string_view>

class TAtomicFile;
class THorBasis;
class TStringList;
class TTabListe;

// One direct export: the open file and the column skip that a span piece of
// a cell leaves for the next cell end of the same line.
struct TRtfExportFile {
  std::unique_ptr<TAtomicFile> File;
  std::string FileName;
  int PendingSkip = 0;

  TRtfExportFile();
  ~TRtfExportFile();
  TRtfExportFile(const TRtfExportFile&) = delete;
  TRtfExportFile& operator=(const TRtfExportFile&) = delete;
  bool IsOpen() const { return File != nullptr; }
};

// Opens the export and writes the document header (and the title as a bold
// first paragraph when it is not empty). An existing file is first confirmed
// with "%s existiert !" ("&Überschreiben" or cancel), unless the caller's
// save dialog asked already (confirmOverwrite false). False when the user
// declined — the file stays untouched — or when the file cannot be created;
// that error has then been shown to the user.
bool RtfExportOpen(TRtfExportFile& file, const std::string& fileName, const std::string& title,
                   bool confirmOverwrite = true);

// One markup line as one paragraph: cells separated by tabs, each cell
// followed by the next stop of the list (a stop p becomes p x 18 twips) while
// stops remain. tabs may be null. underline puts the whole line underlined.
void RtfExportLine(TRtfExportFile& file, std::string_view line, const TTabListe* tabs, bool underline = false);

// The stops for lines as the export writes them, in its unit of 18 twips:
// each column as wide as its widest cell in the document's own font (Arial,
// 10 pt) and an "I". A window's stops belong to its screen and its font; a
// document laid out with them runs beyond its text width, or its cells run
// over their columns.
void RtfExportTabs(TStringList& lines, TTabListe& tabs);

// Open, every line in order, close. Nothing when the open is declined; false
// then (the caller skips the rest of its export).
bool RtfExportList(const std::string& fileName, const std::string& title, const TStringList& lines,
                   const TTabListe* tabs);

// The chart picture from a placeable metafile of 6640 x 6640 units (when the
// file exists) and the data block of the horoscope: name, date and time,
// place, source and notes.
void RtfExportChart(TRtfExportFile& file, const THorBasis& horoscope, const std::string& picturePath);

// A field that links a picture file; the picture stays outside.
void RtfExportPictureLink(TRtfExportFile& file, const std::string& picturePath);

// A paragraph with a rule above it.
void RtfExportSeparator(TRtfExportFile& file);

// Ends the document and closes the file; nothing when it is not open.
void RtfExportClose(TRtfExportFile& file);

// One cell of a line as the export writes it: a chain of groups, one per
// style run. Exposed for the tests and the benchmark.
std::string RtfExportConvert(TRtfExportFile& file, std::string_view cell);

// Registers the direct export and the metafile with the services that the
// lower layers reach (data/output_services.h).
void InstallRtfExportServices();
