// The export commands of the main window that need no exporter of their own.
#include "shell/main_form.h"

#include "calc/horoscope.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "data/hor_file.h"
#include "data/ui/file_window.h"
#include "shell/file_dialog.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int kTablePoints = 13;  // Sun to node, AC and MC

// A text field: in double quotes, a quote inside it doubled.
std::string Quoted(const std::string& text)
{
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string Trimmed(const std::string& text)
{
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TextTableLine(THorBasis& horoscope)
{
  std::string line = Quoted(horoscope.DisplayName()) + "," + Trimmed(horoscope.GetDateText()) + "," +
                     Trimmed(horoscope.GetTimeText()) + "," + Quoted(horoscope.GetOrt().GetName());
  for (int code = 1; code <= kTablePoints; ++code)
    line += "," + Trimmed(FormatZodiacPos(1, 0, horoscope.GetPointValue(code, 0)));
  return line;
}

}  // namespace

void TMainForm::menExportDataClick()
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(FindChildWindow(fcActiveOrLast, ckFile));
  CHorDatei* file = fileWindow ? fileWindow->Datei() : nullptr;
  if (!file) return;
  const QFileInfo source(QString::fromStdString(file->GetFileName()));
  const QString suggested = source.path() + "/" + source.completeBaseName() + ".txt";
  if (!ExecuteTextListDialog(suggested.toStdString())) return;
  const QString target = HorSaveDialog->FileName;
  std::string text = "Name,Datum,Zeit,Ort,So,Mo,Me,Ve,Ma,Ju,Sa,Ur,Ne,Pl,Ra,AC,MC\r\n";
  for (int n = 0; n < file->Count(); ++n) {
    std::unique_ptr<THorBasis> horoscope;
    file->LoadHoroscope(n, horoscope);
    if (horoscope) text += TextTableLine(*horoscope) + "\r\n";
  }
  // Written whole or not at all: a failed write leaves an earlier table as it was.
  QSaveFile out(target);
  const std::string bytes = Utf8ToWin1252(text);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
                                             static_cast<qint64>(bytes.size()) ||
      !out.commit())
    ConfirmBox("Ein-/Ausgabefehler beim Schreiben von " + target.toStdString(), mtError, mbOK);
}
