#pragma once
// The details window's tests: the main window started as the program starts
// it, the chart W (10 April 1987, 19:21 UT, Washington, Placidus, points 1
// to 13), and readers that turn markup lines back into the texts of their
// cells.

#include "calc/horoscope.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "details/detail_lines.h"
#include "details/text_form.h"
#include "tests/markup_cells.h"
#include "tests/shell/main_form_fixture.h"

#include <QDir>
#include <QFontDialog>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

// Julian day (UT) of W.
inline constexpr double kJdW = 2446895.5 + (19 + 21.0 / 60) / 24;

// Degrees, minutes and seconds of a text such as 347°19'10" or 6°43'12"S
// (a trailing S or W, or a leading "-", makes it negative).
inline double Sexagesimal(const std::string& text)
{
  std::regex number(R"((\d+(?:\.\d+)?))");
  double value = 0, scale = 1;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
    value += std::stod((*it)[1]) / scale;
    scale *= 60;
  }
  const bool negative = text.find('-') != std::string::npos || text.find('S') != std::string::npos ||
                        text.find('W') != std::string::npos;
  return negative ? -value : value;
}

class DetailsTest : public MainFormTest {
protected:
  DetailsTest()
  {
    // The start-up job would open the last file and hand its entry to the
    // details window in the middle of a test.
    const int32_t word = Main->TimerJobs().JobWord();
    Main->TimerJobs().SetJobWord(word < 0 ? -(-word & ~tjStartUp) : word & ~tjStartUp);
  }

  // The font dialog (a page's "Font" command) answers OK with the size given.
  void ChooseFontSize(int points)
  {
    Dialogs->DialogHandlers["FontDialog1"] = [points](QObject* o) {
      auto& d = *qobject_cast<QFontDialog*>(o);
      QFont f = d.currentFont();
      f.setPointSize(points);
      d.setCurrentFont(f);
      return static_cast<int>(QDialog::Accepted);
    };
  }

  static std::unique_ptr<THorBasis> W(int houseSystem = 1)
  {
    std::unique_ptr<THorBasis> h = MakeHoroscope(0);
    h->SetNames("W", "Washington");
    h->GetOrt().SetLongitude(-(77 + 3 / 60.0 + 56 / 3600.0));
    h->GetOrt().SetLatitude(38 + 55 / 60.0 + 17 / 3600.0);
    h->GetOrt().SetName("Washington");
    h->SetPlaceKnown(true);
    h->SetTimeKnown(true);
    h->GetTime().SetJulianDay(kJdW);
    h->SetHouseSystem(houseSystem);
    std::vector<uint8_t> selection(40, 0);
    for (int i = 1; i <= 13; ++i) selection[static_cast<size_t>(i)] = 1;
    h->ApplyPointSelection(selection);
    h->SetStored(1);
    return h;
  }

  static void Select(THorBasis& h, const std::vector<int>& positions)
  {
    std::vector<uint8_t> selection(40, 0);
    for (int p : positions) selection[static_cast<size_t>(p)] = 1;
    h.ApplyPointSelection(selection);
  }

  // The line whose plain text starts with the text.
  static const std::string* FindLine(const TLines& lines, const std::string& start)
  {
    for (const std::string& line : lines)
      if (PlainText(line).rfind(start, 0) == 0) return &line;
    return nullptr;
  }

  static void Save(QWidget& widget, const char* name)
  {
    if (const QByteArray dir = qgetenv("DALVOS_PICTURES"); !dir.isEmpty())
      widget.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
  }
};
