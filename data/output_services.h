#pragma once
// Printing and export as the windows, the main window and the interpretation
// texts use them: the print job, the page-setup dialog, the RTF document
// writer, the direct RTF export and the metafile. The printing and export
// subsystem registers the factories at start; while one is empty the command
// that needs it does nothing.
//
// Texts are UTF-8; markup texts as in core/markup.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TCanvas;
class THighEditPro;
class THorBasis;
class TTabListe;

// One print job for one horoscope or a pair. Its end brings the main window
// to the front at the next activation change and sets the placeholders' page
// number back to 0.
class IPrintServer {
public:
  virtual ~IPrintServer() = default;
  // The job refers to the horoscopes; the caller keeps them until the job ends.
  virtual void SetHoroscopes(THorBasis* first, THorBasis* second) = 0;
  // The print dialog; false when the user cancelled, and the caller stops.
  virtual bool BeginJob() = 0;
  virtual void PrintChartPage() = 0;
  // The two horoscopes in one wheel, or side by side.
  virtual void PrintDoubleChartPage(bool sideBySide) = 0;
  // Starts a page; its number goes to the placeholders.
  virtual void StartPage(int mode) = 0;
};

using TPrintServerFactory = std::function<std::unique_ptr<IPrintServer>()>;
inline TPrintServerFactory& PrintServerFactory()
{
  static TPrintServerFactory factory;
  return factory;
}

// "Seite einrichten": shown modally after the paper format and the settings
// are in; answers the modal result.
class IPageSetupDialog {
public:
  virtual ~IPageSetupDialog() = default;
  virtual void ShowPaperFormat() = 0;
  virtual void LoadSettings() = 0;
  virtual int Execute() = 0;
};

using TPageSetupDialogFactory = std::function<std::unique_ptr<IPageSetupDialog>()>;
inline TPageSetupDialogFactory& PageSetupDialogFactory()
{
  static TPageSetupDialogFactory factory;
  return factory;
}

// The RTF document writer, bound to a rich-text editor (or none) that shows
// the document once it is closed.
class IRtfFile {
public:
  virtual ~IRtfFile() = default;
  // Writes a ".txt" copy beside the document; set before Open.
  virtual void SetPlainTextCopy(bool on) = 0;
  // Opens the document with the default styles; false when it cannot be made
  // (the user has then been told why, and the caller stops).
  virtual bool Open(const std::string& fileName) = 0;
  virtual void Close() = 0;
  virtual void DefineStyle(const std::string& definition) = 0;
  // A style name, or "BOLD;", "ITALIC;", "UNDERLINE;" combined, or "REGULAR".
  virtual void SetStyle(const std::string& style) = 0;
  // A text run in the current paragraph; markup becomes RTF.
  virtual void WriteText(const std::string& markup) = 0;
  virtual void EndParagraph() = 0;
  virtual void NewPage() = 0;
  // At most 100 of each.
  virtual void AddHeaderLine(const std::string& text) = 0;
  virtual void AddFooterLine(const std::string& text) = 0;
  virtual bool ParagraphOpen() const = 0;
};

using TRtfFileFactory = std::function<std::unique_ptr<IRtfFile>(THighEditPro* editor)>;
inline TRtfFileFactory& RtfFileFactory()
{
  static TRtfFileFactory factory;
  return factory;
}

// One direct RTF export: a file with its title, written line by line.
class IRtfExport {
public:
  virtual ~IRtfExport() = default;
  // False when the file cannot be opened (reported).
  virtual bool Open(const std::string& fileName, const std::string& title) = 0;
  // The chart picture from a metafile and the horoscope's source line.
  virtual void Chart(THorBasis& horoscope, const std::string& metafileName) = 0;
  virtual void Line(const std::string& markup, const TTabListe& tabs) = 0;
  virtual void Close() = 0;
};

using TRtfExportFactory = std::function<std::unique_ptr<IRtfExport>()>;
inline TRtfExportFactory& RtfExportFactory()
{
  static TRtfExportFactory factory;
  return factory;
}

// A Windows metafile of a logical size with a canvas to draw on.
class IMetafile {
public:
  virtual ~IMetafile() = default;
  virtual TCanvas& Canvas() = 0;
  // Ends the drawing and saves it; false when it could not be written.
  virtual bool SaveToFile(const std::string& fileName) = 0;
};

using TMetafileFactory = std::function<std::unique_ptr<IMetafile>(int width, int height)>;
inline TMetafileFactory& MetafileFactory()
{
  static TMetafileFactory factory;
  return factory;
}
