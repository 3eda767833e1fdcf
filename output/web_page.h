#pragma once
// The web export of a horoscope file: a web page with one table row per
// horoscope (optionally with a GIF picture of its chart), and a web list that
// treats the file as an index of further horoscope files, each named by a
// record's short note, with a page of its own for each.
//
// The settings per horoscope file live in "HTMLCONF.INI" beside the main
// INI file and are edited in TdlgHtmlKonfig before each export.

#include <QDialog>

#include <string>

class CHorDatei;
class IChartWindow;
class QCheckBox;
class QLineEdit;

// The settings of one run, filled anew each time the dialog is shown.
struct TWebExportSettings {
  std::string Title = "Aktuelle Daten";
  std::string HtmlName;  // path of the page; the file-name part in lower case
  std::string GifName;   // stem of the picture files, may hold <1> to <8>
  std::string CsvGer;
  std::string CsvEng;
  std::string CsvPath;  // ends in "/" after the dialog
  bool GifText = true;
  bool GifCreate = false;
  bool Deutsch = true;
  bool Englisch = true;
  bool HttpExpand = true;
  bool FlagGifs = false;
};

// The settings of the running program.
TWebExportSettings& WebSettings();

// Bits of the key "-GifOptionen".
enum : int { goGifText = 1, goDeutsch = 4, goEnglisch = 8, goHttpExpand = 16, goFlagGifs = 32 };

// "HTMLCONF.INI" in the folder of the main INI file.
std::string HtmlConfigFileName();
// The picture stem a file of base name B starts with: "p", its 4th and 5th
// characters, "-", its 7th, "-".
std::string DefaultGifName(const std::string& baseName);
std::string DefaultCsvLine(bool english);
// The path with its file-name part (after the last "/") in lower case; "\"
// counts as "/".
std::string LowerFileNamePart(const std::string& path);
// The value of the key in section "General" of "HTMLCONF.INI", else an
// invisible spacer picture.
std::string HtmlFlagImage(const std::string& key);

// The settings as stored for base name B, over the defaults.
void LoadWebSettings(const std::string& baseName, TWebExportSettings& settings);
// Stores them for base name B; an empty CSV path then becomes the folder of
// the HTML name (or, without one, fileFolder), ending in "/".
void StoreWebSettings(const std::string& baseName, TWebExportSettings& settings, const std::string& fileFolder);

// One web page of the file: the HTML name with ".htm". With GifCreate and a
// chart window, the chart window shows each run's first horoscope and its
// picture is written under the GIF name and the run number; Cancel in the
// picture dialog ends the page after that record. Throws EInOutError when a
// file cannot be written, ESaveHorCancel when the chart window's save
// question is cancelled.
void WriteWebPage(CHorDatei& file, IChartWindow* chart);

// The web list of an index file: the list page (folder of the HTML name +
// B + ".htm") with two columns of WebListRow cells, the CSV file (CSV path +
// B + ".csv"), and a page per target file. The HTML name must hold a folder.
void WriteWebList(CHorDatei& file, IChartWindow* chart);

// The list cell of record i; a found target gets its two CSV lines and its
// page.
std::string WebListRow(CHorDatei& file, int i, std::string& csv, IChartWindow* chart);

// The lines 1 to 4 of a page: head with title, body and heading.
std::string WebPageHead(const TWebExportSettings& settings);

// The settings dialog of the web export.
class TdlgHtmlKonfig : public QDialog {
  Q_OBJECT
public:
  explicit TdlgHtmlKonfig(QWidget* parent = nullptr);

  // The horoscope file's folder: where the CSV file goes when the HTML name
  // has no folder.
  std::string FileFolder;

  QLineEdit* edDatei = nullptr;
  QLineEdit* edTitel = nullptr;
  QLineEdit* edHtmlName = nullptr;
  QLineEdit* edGifName = nullptr;
  QLineEdit* edCsvGer = nullptr;
  QLineEdit* edCsvEng = nullptr;
  QLineEdit* edCsvPath = nullptr;
  QCheckBox* ckGifText = nullptr;
  QCheckBox* ckGifCreate = nullptr;
  QCheckBox* ckDeutsch = nullptr;
  QCheckBox* ckEnglisch = nullptr;
  QCheckBox* ckHttpExpand = nullptr;
  QCheckBox* ckFlagGifs = nullptr;

  // Fills the controls from "HTMLCONF.INI" for the base name in edDatei.
  void FormShow();
  // Takes the controls into WebSettings() and stores them.
  void OKBtnClick();
};
