#include "output/rtf_export.h"

#include "calc/horoscope.h"
#include "core/canvas.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/markup_rtf.h"
#include "core/place_value.h"
#include "core/string_lists.h"
#include "core/tab_list.h"
#include "core/time_value.h"

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// A tab stop p of the caller's list stands at p x 18 twips.
constexpr int kTwipsPerStop = 18;
// The document's font, "\f1\fs20": Arial at 10 pt, 200 twips.
constexpr int kFontTwips = 200;
// What a column keeps free beyond its widest cell and an "I": a word
// processor goes on to the stop after the next when a cell ends just short
// of its own, and its widths differ a little from ours.
constexpr int kColumnClearance = 72;

// The line as its cells are measured for the document: LibreOffice shows a
// blank that follows a blank up to twice as wide as the first, so such a
// blank is measured twice.
std::string WithWideBlankRuns(std::string_view line)
{
  std::string out;
  bool afterBlank = false;
  for (size_t pos = 0; pos < line.size();) {
    const size_t n = std::min(MarkupCodeLength(line, pos), line.size() - pos);
    const bool blank = n == 1 && line[pos] == ' ';
    if (blank && afterBlank) out += ' ';
    afterBlank = blank;
    out.append(line.substr(pos, n));
    pos += n;
  }
  return out;
}

// Pieces nest inside pieces; deeper than any list line goes, the rest of a
// piece is written as nothing rather than recursing without end.
constexpr int kMaxPieceDepth = 16;

// The export ends at its first failure: what was written is given up, and
// a file of the name stays as it was.
[[noreturn]] void WriteError(TRtfExportFile& file)
{
  const std::string why = file.File->Error();
  file.File.reset();
  throw EInOutError("Datei " + file.FileName + " konnte nicht geschrieben werden: " + why, EIO);
}

void Put(TRtfExportFile& file, std::string_view text)
{
  if (!file.File) return;
  if (!file.File->Write(text)) WriteError(file);
}

void PutLine(TRtfExportFile& file, std::string_view text)
{
  Put(file, text);
  Put(file, "\r\n");
}

// The bytes of one code or character at pos as a cell is walked: whole
// markup codes, whole UTF-8 characters.
size_t StepLength(std::string_view text, size_t pos)
{
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b >= 0x80) {
    size_t p = pos;
    Utf8Decode(text, p);
    return p - pos;
  }
  const size_t n = MarkupCodeLength(text, pos);
  return std::min(n, text.size() - pos);
}

// How much a step counts towards the 255 of a converter piece: a character
// counts one, a code its bytes.
size_t StepWeight(std::string_view text, size_t pos, size_t length)
{
  return static_cast<unsigned char>(text[pos]) >= 0x80 ? 1 : length;
}

void Convert(TRtfExportFile& file, std::string_view cell, std::string& out, int depth);

void ConvertPiece(TRtfExportFile& file, uint8_t kind, std::string_view data, std::string& out, int depth)
{
  switch (kind) {
  case 7:
  case 9:
    out += "{\\sub ";
    Convert(file, data, out, depth + 1);
    out += "}";
    return;
  case kPieceLineHeight:
  case kPieceInfo:
  case kPieceHeader:
  case kPieceFrameLine:
  case kPieceRepeatLine: return;
  case kPieceSpan: file.PendingSkip = data.empty() ? 0 : static_cast<uint8_t>(data[0]); return;
  case kPieceCentre:
  case kPieceRight:
  case kPieceAdvance:
    // The two width bytes in front are a measure for the screen, no text.
    Convert(file, data.size() >= 2 ? data.substr(2) : std::string_view(), out, depth + 1);
    return;
  default: Convert(file, data, out, depth + 1); return;
  }
}

void Convert(TRtfExportFile& file, std::string_view cell, std::string& out, int depth)
{
  out += "{";
  if (depth > kMaxPieceDepth) {
    out += "}";
    return;
  }
  TMarkupState s;
  size_t pos = 0;
  const size_t n = cell.size();
  while (pos < n) {
    const size_t at = pos;
    s.Flush = false;
    s.Symbol = false;
    s.Piece = false;
    StepMarkupCode(s, cell, pos);
    const bool last = pos >= n;
    if (s.Symbol) {
      const auto kind = static_cast<unsigned char>(cell[at]);
      const std::string c = at + 1 < n ? SymbolRtf(kind, static_cast<unsigned char>(cell[at + 1])) : "";
      // A symbol without a character holds its place as a blank.
      if (c.empty()) s.Run += ' ';
    }
    if ((s.Flush || last) && !s.Run.empty()) {
      out += MarkupToRtf(s.Run, 0) + "}{";
      s.Run.clear();
    }
    if (s.Flush) {
      if (s.Lowered) out += "\\sub ";
      if (s.Bold) out += "\\b ";
      if (s.Italic) out += "\\i ";
      if (s.Underline) out += "\\ul ";
    }
    if (s.Symbol && at + 1 < n) {
      const auto kind = static_cast<unsigned char>(cell[at]);
      out += SymbolRtf(kind, static_cast<unsigned char>(cell[at + 1]));
    }
    if (s.Piece) ConvertPiece(file, s.PieceKind, s.PieceText, out, depth);
  }
  out += "}";
}

void ConvertCellInPieces(TRtfExportFile& file, std::string_view cell, std::string& out)
{
  constexpr size_t kPiece = 255;
  size_t start = 0, weight = 0, pos = 0;
  while (pos < cell.size()) {
    const size_t len = StepLength(cell, pos);
    const size_t w = StepWeight(cell, pos, len);
    if (weight + w > kPiece && pos > start) {
      Convert(file, cell.substr(start, pos - start), out, 0);
      start = pos;
      weight = 0;
    }
    weight += w;
    pos += len;
  }
  Convert(file, cell.substr(start, cell.size() - start), out, 0);
}

std::string Hex2(unsigned char b)
{
  static const char kHex[] = "0123456789ABCDEF";
  return {kHex[b >> 4], kHex[b & 15]};
}

void PutHexWord16(std::string& out, uint32_t v)
{
  out += Hex2(static_cast<unsigned char>(v & 0xFF));
  out += Hex2(static_cast<unsigned char>((v >> 8) & 0xFF));
}

uint32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const unsigned char* p) { return Le16(p) | (Le16(p + 2) << 16); }

void WritePicture(TRtfExportFile& file, const std::string& path)
{
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) throw EInOutError("Datei " + path + " konnte nicht gelesen werden: " + std::strerror(errno), errno);
  struct TCloser {
    std::FILE* F;
    ~TCloser() { std::fclose(F); }
  } closer{in};
  std::error_code ec;
  const auto size = static_cast<uint64_t>(std::filesystem::file_size(path, ec));
  if (ec) throw EInOutError("Datei " + path + " konnte nicht gelesen werden: " + ec.message(), ec.value());

  // The metafile's own two headers (placeable and standard, 40 bytes) are
  // replaced by a standard header and the window records of the picture
  // frame; the stated size is the words of what is written.
  unsigned char head[40] = {};
  const size_t got = std::fread(head, 1, sizeof head, in);
  if (std::ferror(in)) throw EInOutError("Datei " + path + " konnte nicht gelesen werden", EIO);
  uint32_t objects = 10, largest = 20;
  if (got == sizeof head && Le32(head) == 0x9AC6CDD7u) {
    objects = std::max<uint32_t>(objects, Le16(head + 32));
    largest = std::max<uint32_t>(largest, Le32(head + 34));
  }
  const auto words = static_cast<uint32_t>(size / 2);

  PutLine(file, "{\\lang1024 {\\pict\\wmetafile8\\picw6640\\pich6640\\picwgoal3764\\pichgoal3764");
  std::string line = "010009000003";
  PutHexWord16(line, words & 0xFFFF);
  PutHexWord16(line, words >> 16);
  if (objects == 10 && largest == 20) {
    line += "0a0014000000";
  } else {
    std::string counts;
    PutHexWord16(counts, objects & 0xFFFF);
    PutHexWord16(counts, largest & 0xFFFF);
    PutHexWord16(counts, largest >> 16);
    for (char& c : counts) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    line += counts;
  }
  line += "0000050000000b0200000000050000000c02f019f019";
  int count = 38;
  auto put = [&](unsigned char b) {
    if (count >= 128) {
      PutLine(file, line);
      line.clear();
      count = 1;
    }
    line += Hex2(b);
    ++count;
  };
  // Bytes read with the header beyond its 40 belong to the records.
  unsigned char block[2048];
  for (;;) {
    const size_t n = std::fread(block, 1, sizeof block, in);
    if (std::ferror(in)) throw EInOutError("Datei " + path + " konnte nicht gelesen werden", EIO);
    for (size_t i = 0; i < n; ++i) put(block[i]);
    if (n < sizeof block) break;
  }
  if (!line.empty()) PutLine(file, line);
  PutLine(file, "0000}}\\par");
}

std::string PlaceLine(const THorBasis& h)
{
  const COrt& place = h.GetOrt();
  return MarkupToRtf(h.GetPlaceText(), 0) + ", " + MarkupToRtf(place.CountryCode, 0) + ", " +
         MarkupToRtf(FormatAngle(1, 0x9403, place.GetLongitude()), 0) + ", " +
         MarkupToRtf(FormatAngle(1, 0x1404, place.GetLatitude()), 0) + "\\par";
}

}  // namespace

TRtfExportFile::TRtfExportFile() = default;
TRtfExportFile::~TRtfExportFile() = default;

bool RtfExportOpen(TRtfExportFile& file, const std::string& fileName, const std::string& title,
                   bool confirmOverwrite)
{
  file.File.reset();
  file.PendingSkip = 0;
  file.FileName = fileName;
  std::error_code ec;
  if (confirmOverwrite && std::filesystem::exists(fileName, ec)) {
    std::string message = "%s existiert !";
    message.replace(message.find("%s"), 2, fileName);
    if (ConfirmBox(message, mtConfirmation, mbOK | mbCancel, 0, "&Überschreiben") == mrCancel) return false;
  }
  file.File = std::make_unique<TAtomicFile>(fileName);
  if (!file.File->Open()) {
    const std::string why = file.File->Error();
    file.File.reset();
    ConfirmBox("Die Datei " + fileName + " kann nicht angelegt werden.\n" + why, mtError, mbOK);
    return false;
  }
  PutLine(file, "{\\rtf1\\ansi\\ansicpg1252\\uc1 \\deff0\\deflang1033\\deflangfe1031");
  PutLine(file, "{\\fonttbl {\\f1\\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Arial;}");
  PutLine(file, "{\\f4\\froman\\fcharset0\\fprq2 Times New Roman;}");
  PutLine(file, RtfSymbolFontTable() + "}");
  PutLine(file, "\\paperw11906\\paperh16838\\margl1417\\margr1417\\margt1417\\margb1134 \\deftab708");
  PutLine(file, "\\widowctrl\\ftnbj\\aenddoc\\hyphhotz425\\hyphcaps0\\formshade");
  PutLine(file, "\\viewkind1\\viewscale100 \\pgbrdrhead\\pgbrdrfoot ");
  PutLine(file, "\\fet0\\sectd \\psz9\\linex0\\headery709\\footery709\\colsx709\\endnhere");
  if (!title.empty()) {
    PutLine(file, "\\sectdefaultcl\\pard\\plain \\widctlpar\\adjustright \\fs20\\lang1031\\cgrid");
    PutLine(file, "{\\b\\f1 " + MarkupToRtf(title, 0) + "\\par \\par}");
  }
  PutLine(file, "\\pard\\plain \\s1\\keepn\\outlinelevel0");
  PutLine(file, "\\f1\\fs20\\lang1031\\cgrid");
  return true;
}

std::string RtfExportConvert(TRtfExportFile& file, std::string_view cell)
{
  std::string out;
  Convert(file, cell, out, 0);
  return out;
}

void RtfExportLine(TRtfExportFile& file, std::string_view line, const TTabListe* tabs, bool underline)
{
  std::string tabDefs;
  std::string content = underline ? "{\\ul " : "";
  file.PendingSkip = 0;
  int tabIndex = 0;
  const int stops = tabs ? tabs->GetCount() : 0;
  size_t cellStart = 0, pos = 0;
  const size_t n = line.size();
  for (;;) {
    const bool atEnd = pos >= n;
    if (atEnd || line[pos] == '\t') {
      ConvertCellInPieces(file, line.substr(cellStart, pos - cellStart), content);
      cellStart = pos + 1;
      tabIndex += file.PendingSkip;
      file.PendingSkip = 0;
      if (tabs && tabIndex < stops) {
        tabDefs += "\\tx" + std::to_string(static_cast<int64_t>(tabs->Stop(tabIndex)) * kTwipsPerStop) + " ";
        content += "\\tab ";
        ++tabIndex;
      }
      if (atEnd) break;
      ++pos;
      continue;
    }
    pos += StepLength(line, pos);
  }
  PutLine(file, "\\pard \\widctlpar" + tabDefs.substr(0, 255) + "\\adjustright ");
  if (underline) content += "}";
  Put(file, content);
  PutLine(file, "\\par");
}

void RtfExportTabs(TStringList& lines, TTabListe& tabs)
{
  // Measured in twips: the font's em as many pixels as it has twips.
  const QImage device(1, 1, QImage::Format_RGB32);
  TCanvas canvas(device, TCanvas::kMeasureOnly);
  TCanvasFont font;
  font.Name = "Arial";
  font.Height = -kFontTwips;
  canvas.SetFont(font);
  TStringList measured;
  for (int i = 0; i < lines.GetCount(); ++i) measured.Add(WithWideBlankRuns(ListLineText(lines, i)));
  TTabListe twips;
  MeasureColumnsNarrow(canvas, twips, measured);
  tabs.Clear();
  for (int i = 0; i < twips.GetCount(); ++i)
    tabs.AddInt((twips.Stop(i) + (i + 1) * kColumnClearance + kTwipsPerStop - 1) / kTwipsPerStop);
}

bool RtfExportList(const std::string& fileName, const std::string& title, const TStringList& lines,
                   const TTabListe* tabs)
{
  TRtfExportFile file;
  if (!RtfExportOpen(file, fileName, title)) return false;
  for (int i = 0; i < lines.GetCount(); ++i) RtfExportLine(file, lines.Get(i), tabs, false);
  RtfExportClose(file);
  return true;
}

void RtfExportChart(TRtfExportFile& file, const THorBasis& horoscope, const std::string& picturePath)
{
  std::error_code ec;
  if (!picturePath.empty() && std::filesystem::is_regular_file(picturePath, ec)) WritePicture(file, picturePath);
  PutLine(file, "\\par " + MarkupToRtf(horoscope.DisplayName(), 0) + "\\par");
  PutLine(file, MarkupToRtf(horoscope.GetDateText(), 0) + ", " + MarkupToRtf(horoscope.GetTime().GetTimeText(1), 0) +
                    " " + MarkupToRtf(horoscope.GetZoneText(), 0) + "\\par");
  PutLine(file, PlaceLine(horoscope));
  if (!horoscope.GetSource().empty()) PutLine(file, "Quelle/Referenz: " + MarkupToRtf(horoscope.GetSource(), 0) + "\\par");
  if (!horoscope.LongNote.empty()) {
    // A line ends at CR, CR LF, or a lone LF (notes typed here).
    std::string text;
    char before = 0;
    for (const char c : horoscope.LongNote) {
      if (c == '\r' || (c == '\n' && before != '\r')) {
        Put(file, MarkupToRtf(text, 0));
        text.clear();
        PutLine(file, "\\par{}");
      } else if (c != '\n') {
        text += c;
      }
      before = c;
    }
    Put(file, MarkupToRtf(text, 0));
  }
  PutLine(file, "\\par \\pard");
}

void RtfExportPictureLink(TRtfExportFile& file, const std::string& picturePath)
{
  // Backslashes doubled twice (once for the field, once for RTF); every
  // other character written as RTF text, so that a brace cannot end the
  // field.
  std::string path;
  size_t start = 0;
  for (;;) {
    const size_t slash = picturePath.find('\\', start);
    path += MarkupToRtf(std::string_view(picturePath).substr(start, slash - start), 0);
    if (slash == std::string::npos) break;
    path += "\\\\\\\\";
    start = slash + 1;
  }
  PutLine(file, "{\\field{\\*\\fldinst { INCLUDEPICTURE \"" + path + "\" \\\\* MERGEFORMAT \\\\d }}{\\fldrslt {}}}");
}

void RtfExportSeparator(TRtfExportFile& file) { PutLine(file, "\\brdrt\\brdrs\\brdrw15\\brsp20 \\par \\pard"); }

void RtfExportClose(TRtfExportFile& file)
{
  if (!file.File) return;
  PutLine(file, "\\par \\par }");
  if (!file.File->Commit()) WriteError(file);
  file.File.reset();
}
