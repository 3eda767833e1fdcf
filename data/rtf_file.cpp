/*
 * Writes styled text to an RTF file and, when a preview is set, feeds a rich-text control the same
 * paragraphs in simpler RTF. Open sets page measures and built-in styles; the first SetStyle,
 * WriteText, EndParagraph or NewPage writes the document header, and Close does so if none of them
 * has. Content gathers in Buffer_, and Flush cuts it into short lines for WriteLine. The style
 * selected in Data_ is shared state: SelectStyle decides what Data_.Values() gives to later steps.
 * Write errors are noted during the run and thrown by Close once the file is closed.
 */
#include "data/rtf_file.h"

#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/log.h"
#include "core/markup.h"
#include "core/markup_rtf.h"
#include "core/parameter.h"
#include "core/text_services.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

// The printer's page is not asked; documents are laid out on A4.
constexpr double kPaperWidthCm = 21.0;
constexpr double kPaperHeightCm = 29.7;

// Indexes into the Margins of the page settings, so the order here must match the order there.
enum { kTopMargin, kBottomMargin, kLeftMargin, kRightMargin, kHeaderDistance, kFooterDistance, kColumnDistance };

const TPageSettings* PageSettings()
{
  CParameter* p = Parameter();
  return p ? &p->Main.Page : nullptr;
}

// Without parameters every margin counts as 0, and the text then fills the whole paper width.
double Margin(int which)
{
  const TPageSettings* s = PageSettings();
  return s ? s->Margins[which] : 0.0;
}

int MarginTwips(int which) { return LengthToTwips(1, Margin(which)); }

// The tail must already be in upper case, because only s is folded, and only for a to z. "x.Rtf"
// matches ".RTF".
bool EndsWithUpper(const std::string& s, const std::string& tail)
{
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != tail[i]) return false;
  }
  return true;
}

// The position decides the RTF colour number. The table opens with an empty entry for the
// automatic colour 0, so kColours[0] is colour 1 and red, kColours[5], is colour 6; reordering
// would recolour text.
const char* const kColours[16] = {
    "\\red0\\green0\\blue0;",       "\\red0\\green0\\blue255;",   "\\red0\\green255\\blue255;",
    "\\red0\\green255\\blue0;",     "\\red255\\green0\\blue255;", "\\red255\\green0\\blue0;",
    "\\red255\\green255\\blue0;",   "\\red255\\green255\\blue255;", "\\red0\\green0\\blue128;",
    "\\red0\\green128\\blue128;",   "\\red0\\green128\\blue0;",   "\\red128\\green0\\blue128;",
    "\\red128\\green0\\blue0;",     "\\red128\\green128\\blue0;", "\\red128\\green128\\blue128;",
    "\\red192\\green192\\blue192;"};

// The font numbers must equal those in WriteDocumentHeader, since PreviewText receives the same
// converted runs. The document's opening brace stays open here; PreviewPass adds the closing one.
std::string PreviewFonts()
{
  return "{\\rtf1\\ansi{\\fonttbl{\\f4\\froman Times New Roman;}{\\f5\\fswiss Arial;}{\\f11\\fmodern Courier New;}"
         "{\\f33\\fswiss DALVOS-Astro2;}" +
         RtfSymbolFontTable() + "}";
}

std::string ColourTable()
{
  std::string t = "{\\colortbl;";
  for (const char* c : kColours) t += c;
  return t + "}";
}

// An empty paragraph whose font size makes the gap: 24 half-points give about 12 points. The
// braces keep that size away from the text that follows.
std::string Spacer(int halfPoints) { return "{\\fs" + std::to_string(halfPoints) + "\\par}"; }

}  // namespace

// One source is shared by all writers and asked again on each Open. The static is created on the
// first call, so it can be installed at any point of program start.
std::function<bool(double& widthCm, double& heightCm)>& RtfPaperSizeSource()
{
  static std::function<bool(double&, double&)> source;
  return source;
}

std::string RtfDocumentName(const std::string& fileName)
{
  if (EndsWithUpper(fileName, ".RTF")) return fileName;
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  // A dot counts only behind the last slash: "a.b/text" becomes "a.b/text.rtf", not "a.rtf".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    return fileName.substr(0, dot) + ".rtf";
  return fileName + ".rtf";
}

// Releases the file handle only. The closing brace, the plain-text copy and OnClosed come from
// Close, which must be called first.
TRtfFile::~TRtfFile()
{
  if (File_) std::fclose(File_);
}

bool TRtfFile::Open(const std::string& fileName)
{
  // A document still open is finished first; an error thrown there leaves Open before the new file
  // is created.
  if (!Name_.empty()) Close();
  TextWidth_ = PaperW_ = PaperH_ = 0;
  Name_.clear();
  // Data_ starts afresh here, so styles, header lines and footer lines belong between Open and the
  // first content call.
  Data_.Clear();
  Buffer_.clear();
  Plain_.clear();
  HeaderPending_ = true;
  Reformat_ = false;
  // Until a style is defined or set, text is preformatted: ParagraphStart picks "Macro", and
  // WriteText ends a paragraph on each call.
  Pre_ = true;
  HasText_ = false;
  WriteFailed_ = false;
  CompanionError_.clear();

  const std::string name = RtfDocumentName(fileName);
  Written_.clear();
  PvOpen_ = false;
  File_ = std::fopen(name.c_str(), "wb");
  if (!File_) {
    // Saved before the log call, which may change errno.
    const int code = errno;
    LogMsg(1, "TRtfFile.Open(" + fileName + ") : ioResult <> 0");
    // The caller stops its run; the user learns why.
    ConfirmBox("Die Datei " + name + " kann nicht angelegt werden.\n" + ErrnoText(code), mtError, mbOK);
    return false;
  }
  Name_ = name;

  double w = kPaperWidthCm, h = kPaperHeightCm;
  if (const auto& source = RtfPaperSizeSource(); source) {
    double pw = 0, ph = 0;
    if (source(pw, ph) && pw > 0 && ph > 0) w = pw, h = ph;
  }
  const int mode = PageSettings() ? PageSettings()->Orientation : 0;
  // Mode 1 forces the upright page, modes 2 and 3 the wide one; other values keep the sizes as
  // they came. A4 with mode 2 becomes 29.7 by 21.0 cm.
  if ((mode == 1 && w > h) || ((mode == 2 || mode == 3) && w < h)) std::swap(w, h);
  PaperW_ = LengthToTwips(1, w);
  PaperH_ = LengthToTwips(1, h);
  TextWidth_ = PaperW_ - MarginTwips(kLeftMargin) - MarginTwips(kRightMargin);

  // One centimetre is about 567 twips. With 21 cm paper and two side margins of 2 cm, the text is
  // 17 cm wide, so header and footer get tab stops at 8.5 and 17 cm, its middle and right edge.
  const double widthCm = TextWidth_ / 567.0;
  const std::string half = FormatFloatDot(0, 2, widthCm / 2), full = FormatFloatDot(0, 2, widthCm);
  Data_.DefineStyle("Normal", "Font=Times New Roman;Fontsize=10;NEXT=0");
  Data_.DefineStyle("heading 1", "Font=Arial;Fontsize=14;Bold;SB=12pt;SA=3pt;NEXT=0");
  Data_.DefineStyle("heading 2", "Font=Arial;Bold;ITALIC;SB=12pt;SA=3pt;NEXT=0");
  Data_.DefineStyle("heading 3", "Bold;SB=12pt;SA=3pt;NEXT=0");
  Data_.DefineStyle("header", "TABC=" + half + "cm;TABR=" + full + "cm;NEXT=15");
  Data_.DefineStyle("footer", "TABC=" + half + "cm;TABR=" + full + "cm;NEXT=16");
  Data_.DefineStyle("macro", "Font=Courier New;Align=Pre;Fontsize=9;NEXT=17");
  return true;
}

void TRtfFile::Close()
{
  if (Name_.empty()) return;
  // A document closed before any content still gets its header, so that
  // it is RTF a word processor reads.
  if (HeaderPending_) WriteDocumentHeader();
  Buffer_ += "\\par}";
  Flush();
  PreviewClose();
  // fclose stands first so that it runs even after a failed write; it also reports errors that
  // show only when buffered bytes go out.
  const bool failed = std::fclose(File_) != 0 || WriteFailed_;
  File_ = nullptr;
  // Emptied before the callback and the exceptions, so the writer already counts as closed by then
  // and a second Close does nothing.
  const std::string name = std::exchange(Name_, std::string());
  if (PlainCopy_) {
    const size_t dot = name.find_last_of('.');
    const std::string txt = name.substr(0, dot) + ".txt";
    // Lines without the blank that ends every run, in the Windows code page.
    std::string out;
    size_t start = 0;
    // The test includes start == size, so the piece after the last break is handled even when
    // empty. "a \nb " gives "a", a line break and "b", with no break after the last piece.
    while (start <= Plain_.size()) {
      size_t end = Plain_.find('\n', start);
      if (end == std::string::npos) end = Plain_.size();
      out += TrimBlanksRight(Plain_.substr(start, end - start));
      if (end < Plain_.size()) out += "\r\n";
      start = end + 1;
    }
    WriteCompanion(txt, Utf8ToWin1252(out));
  }
  Plain_.clear();
  HasText_ = false;
  // The callback runs before errors are thrown, so it also hears of a document that failed. The
  // document's own failure takes precedence over that of a companion file.
  if (OnClosed) OnClosed(name);
  if (failed) throw EInOutError("Datei " + name + " konnte nicht geschrieben werden.", errno);
  if (!CompanionError_.empty()) throw EInOutError(std::exchange(CompanionError_, std::string()), EIO);
}

// A companion file is replaced only once it is whole, so that a failure
// (a full disk) leaves the older one as it was; the first failure is kept
// for Close to report.
void TRtfFile::WriteCompanion(const std::string& path, const std::string& bytes)
{
  std::string why;
  if (WriteFileAtomic(path, bytes, &why)) return;
  LogMsg(1, "TRtfFile(" + path + ") : " + why);
  if (CompanionError_.empty()) CompanionError_ = "Datei " + path + " konnte nicht geschrieben werden: " + why;
}

// Leaves the preformatted mode set by Open, so a document with styles of its own begins as
// "Normal" instead of "Macro".
void TRtfFile::DefineStyle(const std::string& definition)
{
  Pre_ = false;
  Reformat_ = false;
  Data_.DefineStyle({}, definition);
}

void TRtfFile::AddHeaderLine(const std::string& text) { Data_.AddPageLine('H', text); }
void TRtfFile::AddFooterLine(const std::string& text) { Data_.AddPageLine('F', text); }

// Also starts the first paragraph, so SetStyle must not put a \par before its style when this has
// just run. Styles defined later miss the stylesheet, and later header or footer lines are not
// written.
void TRtfFile::WriteDocumentHeader()
{
  HeaderPending_ = false;
  Buffer_ += "{\\rtf1\\ansi \\deff4\\deflang1033";
  Flush();
  Buffer_ += "{\\fonttbl{\\f4\\froman\\fcharset0\\fprq2 Times New Roman;}{\\f5\\fswiss\\fcharset0\\fprq2 Arial;}"
             "{\\f11\\fmodern\\fcharset0\\fprq1 Courier New;}{\\f33\\fswiss\\fcharset2\\fprq2 DALVOS-Astro2;}" +
             RtfSymbolFontTable() + "}";
  Flush();
  Buffer_ += "{\\colortbl;";
  for (const char* c : kColours) Buffer_ += c;
  Buffer_ += "}";
  Flush();
  // The preview opens here because Written_ now holds the font and colour tables, complete thanks
  // to the Flush above, but not the stylesheet, which the preview does without.
  if (Preview_) PreviewOpen();
  Buffer_ += "{\\stylesheet";
  for (size_t i = 0; i < Data_.Lines().size(); ++i)
    if (!Data_.Lines()[i].empty() && Data_.Lines()[i][0] == 'S') Buffer_ += "{" + Data_.StyleSheetEntry(i) + ";}";
  Buffer_ += "}";
  Flush();
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  Buffer_ += "{\\info{\\author " + MarkupToRtf(PageSettings() ? PageSettings()->User : std::string(), 4) +
             "}{\\creatim\\yr" + std::to_string(t.tm_year + 1900) + "\\mo" + std::to_string(t.tm_mon + 1) + "\\dy" +
             std::to_string(t.tm_mday) + "\\hr" + std::to_string(t.tm_hour) + "\\min" + std::to_string(t.tm_min) +
             "}{\\version1}}";
  Flush();
  // \titlepg gives the first page its own header and footer, which below are just an empty
  // paragraph, so the callers' lines appear from the second page on.
  Buffer_ += "\\paperw" + std::to_string(PaperW_) + "\\paperh" + std::to_string(PaperH_) + "\\margl" +
             std::to_string(MarginTwips(kLeftMargin)) + "\\margr" + std::to_string(MarginTwips(kRightMargin)) +
             "\\margt" + std::to_string(MarginTwips(kTopMargin)) + "\\margb" +
             std::to_string(MarginTwips(kBottomMargin)) +
             "\\deftab708\\widowctrl\\ftnbj\\aenddoc\\hyphhotz425\\hyphcaps0\\formshade"
             "\\fet0\\sectd \\psz9\\linex0\\headery" +
             std::to_string(MarginTwips(kHeaderDistance)) + "\\footery" +
             std::to_string(MarginTwips(kFooterDistance)) + "\\colsx" +
             std::to_string(MarginTwips(kColumnDistance)) + "\\endnhere\\titlepg";
  Flush();
  if (Data_.HeaderCount() > 0) {
    Buffer_ += "{\\header \\pard\\plain" + Data_.SelectStyle("Header") + " ";
    for (int i = 0; i < Data_.HeaderCount(); ++i) Buffer_ += MarkupToRtf(Data_.GetHeaderLine(i), 4) + "\\par";
    Buffer_ += "}{\\headerf \\pard\\plain \\f4 \\par }";
    Flush();
  }
  if (Data_.FooterCount() > 0) {
    Buffer_ += "{\\footer \\pard\\plain" + Data_.SelectStyle("Footer") + " ";
    for (int i = 0; i < Data_.FooterCount(); ++i) Buffer_ += MarkupToRtf(Data_.GetFooterLine(i), 4) + "\\par{}";
    Buffer_ += "}{\\footerf \\pard\\plain \\f4 \\par }";
    Flush();
  }
  ParagraphStart({}, {});
}

// The prefix ends what came before: "\par", "\page" or nothing. The preview's old paragraph is
// ended first, and its new one begins only after SelectStyle, because it reads Data_.Values().
void TRtfFile::ParagraphStart(const std::string& prefix, const std::string& styleName)
{
  if (prefix.find("\\par") != std::string::npos) PreviewParagraphEnd();
  if (prefix.find("\\page") != std::string::npos) PreviewPage();
  Buffer_ += prefix + "\\pard\\plain";
  std::string name = styleName;
  if (name.empty()) name = Pre_ ? "Macro" : "Normal";
  const std::string words = Data_.SelectStyle(name);
  const std::string& def = Data_.CurrentDefinition();
  // Both modes are only switched on here. SetStyle clears them beforehand, whereas a style reached
  // through EndParagraph or NewPage keeps a mode that is already on.
  if (def.find("ALIGN=PRE") != std::string::npos) Pre_ = true;
  if (def.find("REFORMAT=1") != std::string::npos) Reformat_ = true;
  Buffer_ += words + " ";
  Flush();
  PreviewParagraphStart();
  HasText_ = false;
}

void TRtfFile::PlainBreak() { Plain_ += '\n'; }

void TRtfFile::SetStyle(const std::string& style)
{
  if (Name_.empty()) return;
  Pre_ = false;
  Reformat_ = false;
  std::string name = TrimBlanksRight(style);
  if (name.empty()) name = "Normal";
  // An unknown name is no error: the text is then taken as a style definition and stored as
  // "{\TEMP}", after the header, so it does not enter the stylesheet.
  const bool exists = !Data_.SelectStyle(name).empty();
  const bool wasPending = HeaderPending_;
  if (HeaderPending_) WriteDocumentHeader();
  // Only a paragraph with text is ended. Two style changes in a row restyle the empty paragraph
  // instead of leaving a blank line.
  const std::string prefix = wasPending || !HasText_ ? "" : "\\par";
  if (!prefix.empty()) PlainBreak();
  if (exists) {
    ParagraphStart(prefix, name);
  } else {
    Data_.DefineStyle("{\\TEMP}", name);
    ParagraphStart(prefix, "{\\TEMP}");
  }
}

void TRtfFile::WriteText(const std::string& markup)
{
  if (Name_.empty()) return;
  if (HeaderPending_) WriteDocumentHeader();
  std::string text = markup;
  if (Reformat_) {
    // A hyphen at the end of the text gets the export mark, so that the next run joins without a
    // blank. The byte before it is tested unsigned, or the UTF-8 bytes of an umlaut would count as
    // negative.
    const size_t n = text.size();
    if (n > 1 && text[n - 1] == '-' && static_cast<unsigned char>(text[n - 2]) > 31)
      text.insert(n - 1, 1, static_cast<char>(kMarkupExport));
    std::string once;
    for (size_t i = 0; i < text.size(); ++i) {
      once += text[i];
      if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') ++i;
    }
    text = once;
  }
  const size_t n = text.size();
  // Runs are separated by one blank unless the text ends in a marked '-' or 'L'. After the step
  // above, "Wort-" ends in the mark and '-', so it gets none.
  const bool joined = n >= 2 && text[n - 2] == static_cast<char>(kMarkupExport) &&
                      (text[n - 1] == '-' || text[n - 1] == 'L');
  if (!joined) text += ' ';
  const std::string rtf = MarkupToRtf(text, Data_.Values().Font);
  Buffer_ += rtf;
  PreviewText(rtf);
  Plain_ += MarkupToPlainText(text);
  // In preformatted mode each call is a whole paragraph; HasText_ goes off so that SetStyle adds
  // no second \par.
  if (Pre_) {
    Buffer_ += "\\par";
    PreviewParagraphEnd();
    PlainBreak();
    HasText_ = false;
  }
  Flush();
  if (!Pre_) HasText_ = true;
}

void TRtfFile::EndParagraph()
{
  if (Name_.empty()) return;
  const bool wasPending = HeaderPending_;
  if (HeaderPending_) WriteDocumentHeader();
  PlainBreak();
  // Without a following style, the paragraph formatting carries over past \par and need not be
  // written again.
  if (wasPending || !Data_.GetNextStyle().empty()) {
    ParagraphStart("\\par", Data_.GetNextStyle());
  } else {
    Buffer_ += "\\par";
    PreviewParagraphEnd();
    Flush();
  }
  HasText_ = false;
}

void TRtfFile::NewPage()
{
  if (Name_.empty()) return;
  if (HeaderPending_) WriteDocumentHeader();
  PlainBreak();
  if (!Data_.GetNextStyle().empty()) {
    ParagraphStart("\\page", Data_.GetNextStyle());
  } else {
    // The break stands in a paragraph of its own, ended at 3 points and without spacing so that it
    // takes hardly any room. The braces restore the style's size and spacing afterwards.
    Buffer_ += "\\par\\page{\\fs6\\sa0\\sb0\\par}";
    PreviewParagraphEnd();
    PreviewPage();
    Flush();
  }
  HasText_ = false;
}

void TRtfFile::WriteLine(const std::string& line)
{
  if (!File_) return;
  // Until the preview opens, the lines are also collected as the head of its document.
  if (Preview_ && !PvOpen_) Written_ += line + "\r\n";
  if (std::fwrite(line.data(), 1, line.size(), File_) != line.size() || std::fwrite("\r\n", 1, 2, File_) != 2)
    WriteFailed_ = true;
}

// Line ends carry no meaning in RTF source but must not fall inside a control word. The buffer is
// taken in pieces of up to 255 characters, and a line ends at the last allowed place within 80,
// failing that at the first one beyond, or else takes the whole piece.
void TRtfFile::Flush()
{
  constexpr size_t kLine = 80, kWork = 255;
  std::string work;
  size_t taken = 0;
  while (taken < Buffer_.size()) {
    const size_t room = kWork > work.size() ? kWork - work.size() : 0;
    work += Buffer_.substr(taken, room);
    taken += room;
    while (work.size() > kLine) {
      size_t best = 0, first = 0;
      for (size_t i = 1; i < work.size(); ++i) {
        const char c = work[i], before = work[i - 1];
        // p is the line's length if it is cut here: before a backslash or opening brace, after a
        // blank or after a closing brace. "\b text\par" may be cut at 3 and 7; the escapes \{ and
        // \} are not split.
        size_t p = 0;
        if ((c == '\\' || c == '{') && before != '\\') p = i;
        else if (before == ' ') p = i;
        else if (before == '}' && (i < 2 || work[i - 2] != '\\')) p = i;
        if (p == 0) continue;
        if (!first) first = p;
        if (p <= kLine) best = p;
        else break;
      }
      if (!best) best = first ? first : work.size();
      WriteLine(work.substr(0, best));
      work.erase(0, best);
      // Refills before the next cut, so that no place is missed merely because the piece ended.
      if (taken < Buffer_.size()) break;
    }
  }
  // The rest becomes a line of its own, so Flush may be called only between complete tokens.
  if (!work.empty()) WriteLine(work);
  Buffer_.clear();
}

// --- Preview ----------------------------------------------------------------
// The control gets the same paragraphs in a simpler form: frames and shading
// as one-cell table rows, paragraph spacing as empty spacer paragraphs.

void TRtfFile::PreviewOpen()
{
  // The head of the document as far as it is written, with the page layout
  // and the header and footer lines in the preview's form.
  const bool headers = Data_.HeaderCount() > 0, footers = Data_.FooterCount() > 0;
  const double top = Margin(kTopMargin), bottom = Margin(kBottomMargin);
  const double headerDist = Margin(kHeaderDistance), footerDist = Margin(kFooterDistance);
  std::string hed = Written_;
  // With header lines the top margin becomes the header distance, and with footer lines the bottom
  // margin the footer distance.
  std::string layout = "\\paperw" + std::to_string(PaperW_) + "\\paperh" + std::to_string(PaperH_) + "\\margl" +
                       std::to_string(MarginTwips(kLeftMargin)) + "\\margr" + std::to_string(MarginTwips(kRightMargin)) +
                       "\\margt" + std::to_string(LengthToTwips(1, headers ? headerDist : top)) + "\\margb" +
                       std::to_string(LengthToTwips(1, footers ? footerDist : bottom));
  hed += layout + "\r\n";
  if (headers) {
    std::string g = "{\\header \\pard\\plain" + Data_.SelectStyle("Header") + " ";
    const int size = Data_.Values().FontSize;
    for (int i = 0; i < Data_.HeaderCount(); ++i) g += MarkupToRtf(Data_.GetHeaderLine(i), 4) + "\\par";
    const int gap = LengthToTwips(1, top - headerDist) - size * Data_.HeaderCount();
    if (gap >= 20) g += Spacer(gap / 10);
    hed += g + "}\r\n";
  }
  if (footers) {
    std::string g = "{\\footer \\pard\\plain" + Data_.SelectStyle("Footer") + " ";
    const int size = Data_.Values().FontSize;
    const int gap = LengthToTwips(1, bottom - footerDist) - size * Data_.FooterCount();
    if (gap >= 20) g += Spacer(gap / 10);
    for (int i = 0; i < Data_.FooterCount(); ++i) g += MarkupToRtf(Data_.GetFooterLine(i), 4) + "\\par";
    hed += g + "}\r\n";
  }
  hed += "}";
  Written_.clear();
  // From here on WriteLine stops collecting, and the other preview methods take effect.
  PvOpen_ = true;
  const size_t dot = Name_.find_last_of('.');
  const std::string hedName = Name_.substr(0, dot) + ".hed";
  WriteCompanion(hedName, hed);
  Preview_->Load(hed);
  PvBody_.clear();
  PvSpaceBefore_ = PvSpaceAfter_ = PvFrameDistance_ = 0;
  PvRowPending_ = PvTable_ = PvEnded_ = PvText_ = false;
  PvAtStart_ = true;
}

// Each pass is a complete document, so it brings its own tables, and PvBody_ must hold balanced
// braces and finished rows. The body is emptied even when the control refuses it.
void TRtfFile::PreviewPass()
{
  if (!PvOpen_ || PvBody_.empty()) return;
  const std::string doc = PreviewFonts() + ColourTable() + PvBody_ + "}";
  PvBody_.clear();
  if (!Preview_->Append(doc)) Preview_->Beep();
}

std::string TRtfFile::SpaceAfterSpacer() const { return PvSpaceAfter_ > 0 ? Spacer(PvSpaceAfter_) : std::string(); }

void TRtfFile::PreviewParagraphEnd()
{
  if (!PvOpen_) return;
  // In a frame the end is only noted, since more text may follow in the same cell; PreviewText
  // then writes the \par. Outside a frame the paragraph is sent at once.
  if (PvTable_) {
    PvRowPending_ = true;
  } else {
    PvBody_ += "\\par" + SpaceAfterSpacer();
    PreviewPass();
    PvRowPending_ = false;
  }
  PvAtStart_ = true;
  PvEnded_ = true;
}

void TRtfFile::PreviewRowEnd()
{
  // From 20 twips on, PreviewFormatting has opened a group for the text. Closing it returns to the
  // small size set before it, so the cell ends with an empty padding line.
  PvBody_ += std::string(PvFrameDistance_ >= 20 ? "\\par}" : "") + "\\cell\\pard\\intbl\\row\\pard\\plain";
}

void TRtfFile::PreviewParagraphStart()
{
  if (!PvOpen_) return;
  // PvTable_ still describes the previous paragraph. Its row is closed and sent if it had text or
  // an ended paragraph; an untouched one is dropped, so a mere change of style leaves no empty
  // frame.
  if (PvTable_) {
    if (PvText_ || PvEnded_) {
      if (!PvRowPending_) PreviewParagraphEnd();
      PreviewRowEnd();
      PvBody_ += SpaceAfterSpacer();
      PreviewPass();
      PvRowPending_ = false;
    } else {
      PvBody_.clear();
    }
  } else if (PvRowPending_) {
    PvBody_ += "\\par" + SpaceAfterSpacer();
    PvRowPending_ = false;
  }
  const TRtfStyleValues& v = Data_.Values();
  // Twips become half-points: 240 / 10 gives 24, which is 12 points.
  PvSpaceBefore_ = v.SpaceBefore / 10;
  PvSpaceAfter_ = v.SpaceAfter / 10;
  PvTable_ = v.FrameKind != 0 || v.Shading != 0;
  PvFrameDistance_ = PvTable_ ? v.FrameDistance : 0;
  PvEnded_ = PvText_ = false;
  PreviewFormatting();
}

void TRtfFile::PreviewFormatting()
{
  const TRtfStyleValues& v = Data_.Values();
  std::string& b = PvBody_;
  b += "\\pard\\plain";
  auto tabs = [&] {
    for (const TRtfTabStop& t : v.Tabs) {
      if (t.Kind == 1) b += "\\tqr";
      else if (t.Kind == 2) b += "\\tqc";
      else if (t.Kind == 3) b += "\\tqdec";
      b += "\\tx" + std::to_string(t.Position);
    }
  };
  auto styles = [&] {
    if (v.Bold) b += "\\b";
    if (v.Italic) b += "\\i";
    if (v.Underline) b += "\\ul";
  };
  if (PvTable_) {
    // The space must stand before the row, outside the frame. Clearing PvAtStart_ keeps
    // PreviewText from adding it again inside the cell.
    if (PvSpaceBefore_ > 0 && PvAtStart_) {
      b += Spacer(PvSpaceBefore_);
      PvAtStart_ = false;
    }
    const int fd = PvFrameDistance_;
    // The frame lies outside the text by the frame distance. With no indents, a distance of 100
    // and a text width of 9638, the row runs from -100 to 9738, and the cell indents of 100 bring
    // the text back to 0 and 9638.
    b += "\\trowd\\trleft" + std::to_string(v.LeftIndent - fd);
    const std::string w = std::to_string(v.LineWidth);
    const std::string line = (v.FrameKind == 2 ? "\\brdrdb" : "\\brdrs") + std::string(v.FrameKind == 3 ? "" : "\\brdrw" + w);
    switch (v.FrameKind) {
    case 1:
    case 2: b += "\\clbrdrt" + line + "\\clbrdrl" + line + "\\clbrdrb" + line + "\\clbrdrr" + line; break;
    // The bottom and right lines get twice the width of the top and left ones.
    case 3: {
      const std::string twice = std::to_string(2 * v.LineWidth);
      b += "\\clbrdrt" + line + "\\brdrw" + w + "\\clbrdrl" + line + "\\brdrw" + w + "\\clbrdrb" + line + "\\brdrw" +
           twice + "\\clbrdrr" + line + "\\brdrw" + twice;
      break;
    }
    case 4: b += "\\clbrdrt" + line; break;
    case 5: b += "\\clbrdrb" + line; break;
    default: break;
    }
    if (v.Shading) b += "\\clshdng" + std::to_string(v.Shading);
    b += "\\cellx" + std::to_string(TextWidth_ + fd - v.RightIndent);
    if (v.Align) b += std::string("\\q") + v.Align;
    if (v.FirstIndent) b += "\\fi" + std::to_string(v.FirstIndent);
    if (fd) b += "\\li" + std::to_string(fd) + "\\ri" + std::to_string(fd);
    b += "\\intbl";
    tabs();
    styles();
    if (v.Font) b += "\\f" + std::to_string(v.Font);
    // A distance of 100 twips gives \fs10, an empty line of about 5 points above the text. The
    // group opened here is closed by PreviewRowEnd.
    if (fd >= 20) b += "\\fs" + std::to_string(fd / 10) + "\\par{";
    // Always written, as the padding size would otherwise carry into the text; 24 is RTF's default
    // size.
    b += "\\fs" + std::to_string(v.FontSize ? v.FontSize : 24);
  } else {
    if (v.Align) b += std::string("\\q") + v.Align;
    if (v.FirstIndent) b += "\\fi" + std::to_string(v.FirstIndent);
    if (v.LeftIndent) b += "\\li" + std::to_string(v.LeftIndent);
    if (v.RightIndent) b += "\\ri" + std::to_string(v.RightIndent);
    tabs();
    styles();
    if (v.Font) b += "\\f" + std::to_string(v.Font);
    if (v.FontSize) b += "\\fs" + std::to_string(v.FontSize);
  }
  // The empty group ends the last control word; without it, text starting with "5" after \fs20
  // would read as \fs205.
  b += "{}";
}

void TRtfFile::PreviewText(const std::string& rtf)
{
  if (!PvOpen_) return;
  if (PvRowPending_) {
    PvBody_ += "\\par{}" + SpaceAfterSpacer();
    if (!PvTable_) PreviewPass();
    PvRowPending_ = false;
  }
  // The first text after a paragraph end may open a new pass, which knows nothing of the last
  // one's formatting; hence it is written even without a spacer.
  if (PvAtStart_) {
    if (PvSpaceBefore_ > 0) PvBody_ += Spacer(PvSpaceBefore_);
    PvAtStart_ = false;
    // The formatting again, so that it follows the spacer.
    if (!PvTable_) PreviewFormatting();
  }
  PvBody_ += rtf;
  PvText_ = true;
}

void TRtfFile::PreviewPage()
{
  if (PvOpen_) PvBody_ += "\\page{}";
}

void TRtfFile::PreviewClose()
{
  if (!PvOpen_) return;
  // PvAtStart_ is off while a paragraph is unfinished. Ending it may leave a row pending, so the
  // row is closed next, and only then is the last pass sent.
  if (!PvAtStart_) PreviewParagraphEnd();
  if (PvRowPending_) {
    PreviewRowEnd();
    PvRowPending_ = false;
  }
  PreviewPass();
  PvOpen_ = false;
  PvBody_.clear();
}
