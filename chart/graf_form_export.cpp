// The chart window's full screen, metafile and RTF export, print, pop-up menu
// and hot keys.
#include "chart/graf_form.h"

#include "calc/horoscope.h"
#include "chart/chart_functions.h"
#include "chart/chart_layouts.h"
#include "chart/chart_painter.h"
#include "chart/chart_settings_dialog.h"
#include "chart/my_canvas.h"
#include "chart/wmf_device.h"
#include "core/canvas.h"
#include "core/dialogs.h"
#include "core/file_services.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/process.h"
#include "core/settings_display.h"
#include "core/ui/hot_keys.h"
#include "data/output_services.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QScopeGuard>
#include <QToolButton>

namespace {

// Index of the chart's background in the colour slots of the display state; BackgroundColour()
// below reads it.
constexpr int kColourSlotBackground = 41;

// Gives null both when there are no parameters and when they carry no display state, so callers
// need to test only this one pointer. It points into the live settings: what the menu entries
// write through it changes the settings themselves.
TDisplaySettings* ChartDisplay()
{
  CParameter* settings = Parameter();
  TDisplayState* state = settings ? DisplayStateOf(*settings) : nullptr;
  return state ? &state->Display : nullptr;
}

// Falls back to white when there is no display state, so the metafile painter has a colour to work
// with in either case.
int32_t BackgroundColour()
{
  CParameter* settings = Parameter();
  const TDisplayState* state = settings ? DisplayStateOf(*settings) : nullptr;
  return state ? state->Colours.Slots[kColourSlotBackground] : 0xFFFFFF;
}

// Sets a flag for the life of the object, also when an exception leaves.
class TFlagScope {
public:
  // Keeps a reference, so the flag must outlive the object. The destructor sets false and not the
  // earlier value; a second scope on the same flag would therefore clear it too early, which is
  // why menVollbildClick tests the flag first.
  explicit TFlagScope(bool& flag) : Flag_(flag) { Flag_ = true; }
  ~TFlagScope() { Flag_ = false; }
  // A copy would clear the flag at its own end while the first object still needs it.
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& Flag_;
};

}  // namespace

// One method serves both directions, and FullScreen_ decides which. The three Saved members are
// written on the way in and read on the way out, so the two branches must stay mirror images of
// each other.
void TGrafForm::menVollbildClick()
{
  // The window calls below and processEvents can deliver another click before this one has
  // finished; such a nested call ends here.
  if (FullScreenBusy_) return;
  TFlagScope busy(FullScreenBusy_);
  QMdiArea* area = mdiArea();
  // Outside an MDI area main stays null, and the steps for the main window are skipped.
  QWidget* main = area ? area->window() : nullptr;
  if (!FullScreen_) {
    // The states are saved before the first change; taken later they would already be the
    // maximized ones, and leaving full screen would restore nothing.
    SavedMainState_ = main ? main->windowState() : Qt::WindowNoState;
    SavedStatusBarVisible_ = MainWindow().StatusBarVisible();
    SavedOwnState_ = windowState();
    // Removes the minimized bit and adds the maximized one, while any other state bits stay as
    // they are.
    if (main) main->setWindowState((main->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    MainWindow().SetFullScreenChrome(true, false);
    FullScreen_ = true;
    setWindowFlag(Qt::FramelessWindowHint, true);
    showMaximized();
  } else {
    FullScreen_ = false;
    setWindowFlag(Qt::FramelessWindowHint, false);
    setWindowState(SavedOwnState_);
    show();
    if (main) main->setWindowState(SavedMainState_);
    MainWindow().SetFullScreenChrome(false, SavedStatusBarVisible_);
  }
  UpdateToolButtons();
  // Works off waiting events while the busy flag is still set, so a full screen click that piled
  // up meanwhile is dropped and does not switch back.
  QApplication::processEvents();
}

// With a running clock this takes two steps: Yes stops the clock and keeps the full screen, and
// the next call leaves it. After No the full screen is left at once and the clock runs on.
void TGrafForm::btCancelVollbildClick()
{
  if (HasRunningClock() &&
      ConfirmBox("Soll die Uhr angehalten werden?", mtConfirmation, mbYes | mbNo) == mrYes) {
    MainWindow().SetTimerJob(tjClockChart, false);
    // The timer job and the marks in the horoscopes are cleared together, so that neither says the
    // clock is running while the other does not.
    for (auto& h : Slots_)
      if (h) h->RunningClock = 0;
    return;
  }
  LeaveFullScreen();
}

// menVollbildClick toggles, so without this test a call from the normal window would enter the
// full screen.
void TGrafForm::LeaveFullScreen()
{
  if (FullScreen_) menVollbildClick();
}

// Paints the chart anew on a square metafile device, size units wide and high, and not from the
// screen picture. Returns false without a message when settings, layout or the first horoscope are
// missing; a failed save shows its error first.
bool TGrafForm::WriteMetafile(const std::string& fileName, int size)
{
  CParameter* settings = Parameter();
  TDisplaySettings* display = ChartDisplay();
  if (!settings || !display || !Slots_[0]) return false;
  CHorDarst* layout = settings->ChartLayout();
  if (!layout) return false;
  const bool rtf = MainWindow().MetafileExportMode();
  // The margin on each side depends on the size: 6640 gives a = 65 and b = 6640 - 130 = 6510, and
  // 5100 gives a = 50 and b = 5000.
  const int a = size == 6640 ? 65 : 50;
  const int b = size - 2 * a;
  // Declared outside the inner block on purpose: both canvases end with that block, before
  // SaveToFile writes what they drew.
  TWmfDevice device(size, size);
  {
    TCanvas canvas(device);
    TMyCanvas my(canvas);
    const int32_t background = BackgroundColour();
    my.BackgroundColour = background;
    MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
    THorBasis* h0 = GetChartHoroscope(0);
    if (SideBySide_ && Slots_[1]) {
      // The first wheel stands at the top left and the second at the bottom right, each k wide.
      // With a = 50, b = 5000 and a k of 2500 they cover 50 to 2550 and 2550 to 5050.
      const int k = SideBySideWheelSize(a, b);
      my.PenScaleFactor = kPenFactorMetafilePair;
      my.PenScaleOffset = 0;
      canvas.SetBrush({background, TBrushStyle::Solid});
      my.SetMapping(a, a, a + k, a + k, 0, 0, 4800, 4800);
      // Each wheel gets its own horoscope in both places and the aspect lines get no partner, so
      // no lines run between the two charts.
      PaintChartWheel(my, h0, h0, layout, h0);
      PaintAspectLines(my, h0, nullptr, false, layout, nullptr);
      THorBasis* h1 = Slots_[1].get();
      my.SetMapping(a + b - k, a + b - k, a + b, a + b, 0, 0, 4800, 4800);
      PaintChartWheel(my, h1, h1, layout, h1);
      PaintAspectLines(my, h1, nullptr, false, layout, nullptr);
    } else {
      // The painters work in logical units from 0 to 4800, whatever the device size; the centre
      // used below is therefore 2400, 2400.
      my.SetMapping(a, a, a + b, a + b, 0, 0, 4800, 4800);
      if (rtf) {
        // Word processors show the page through an unfilled circle.
        canvas.SetBrush({0xFFFFFF, TBrushStyle::Solid});
        // Only a CGdfLayout can name its radii; they are asked for from 1 upwards until a negative
        // one ends the list. The white discs go down before the wheel, which would otherwise be
        // covered by them.
        if (auto* gdf = dynamic_cast<CGdfLayout*>(layout))
          for (int n = 1;; ++n) {
            const int32_t r = gdf->GetCircleRadius(n);
            if (r < 0) break;
            my.FillEllipse(2400, 2400, r, r);
          }
      }
      my.PenScaleFactor = kPenFactorMetafile;
      my.PenScaleOffset = 0;
      canvas.SetBrush({0xFFFFFF, TBrushStyle::Solid});
      THorBasis* h1 = GetChartHoroscope(1);
      THorBasis* h2 = GetChartHoroscope(2);
      PaintChartWheel(my, h0, h1, layout, h2);
      PaintAspectLines(my, h0, Slots_[1].get(), false, layout, Slots_[2].get());
      canvas.SetBrush({background, TBrushStyle::Solid});
    }
  }
  std::string error;
  if (!device.SaveToFile(fileName, &error)) {
    ConfirmBox(error, mtError, mbOK);
    return false;
  }
  return true;
}

// The export mode chooses the size, and through it the margin in WriteMetafile. A cancelled dialog
// or an empty name leaves everything as it was.
void TGrafForm::Kopieren1Click()
{
  std::string fileName;
  if (!MainWindow().AskMetafileName("Horoskop", fileName) || fileName.empty()) return;
  const bool rtf = MainWindow().MetafileExportMode();
  WriteMetafile(fileName, rtf ? 6640 : 5100);
  // The screen picture was not touched, but the painter state now belongs
  // to the metafile.
  DrawChart();
}

// Builds the document in a fixed order: temporary name, open, picture, position lines, close,
// show. Without a first horoscope or an export factory nothing happens.
void TGrafForm::sbWordClick()
{
  if (!Slots_[0] || !RtfExportFactory()) return;
  std::string name;
  try {
    name = MakeTempFileName("DVS", ".RTF", 0, 0);
  } catch (const std::exception&) {
    return;
  }
  if (name.empty()) return;
  QFile::remove(QString::fromStdString(name));
  std::unique_ptr<IRtfExport> rtf = RtfExportFactory()();
  if (!rtf || !rtf->Open(name, Slots_[0]->DisplayName())) return;
  // The picture lies beside the document under the same stem, so a name ending in "1.RTF" gives
  // one ending in "1.wmf".
  const size_t dot = name.find_last_of('.');
  const std::string metafile = name.substr(0, dot) + ".wmf";
  // The document takes the picture in; its file is not needed after that,
  // nor when the export fails on the way.
  const auto removePicture = qScopeGuard([&metafile] { QFile::remove(QString::fromStdString(metafile)); });
  // Kopieren1Click takes no argument, so the file name reaches it through the main window. It must
  // be emptied on both ways out, or a later export by hand would still find it set.
  MainWindow().SetMetafileExport(metafile);
  try {
    Kopieren1Click();
  } catch (...) {
    MainWindow().SetMetafileExport("");
    throw;
  }
  MainWindow().SetMetafileExport("");
  rtf->Chart(*Slots_[0], metafile);
  // The list is filled also while the panel is hidden.
  for (const std::string& line : PositionLines()) rtf->Line(line, PositionTabs_);
  // The file has to be complete before another program opens it.
  rtf->Close();
  OpenDocumentOrTell(name);
}

void TGrafForm::sbDruckClick()
{
  MainWindow().PrintChartWindow(this);
}

void TGrafForm::Grafikdefinition1Click()
{
  TdlgGrafikParams dialog(this, this);
  dialog.Execute();
}

// Runs each time the menu is about to open and copies the present state into the ticks, so changes
// made elsewhere show up. setChecked does not emit triggered, so no option is switched by this.
void TGrafForm::popGrafikPopup()
{
  const TDisplaySettings* display = ChartDisplay();
  auto tick = [this](const char* name, bool on) {
    if (QAction* a = popGrafik_->findChild<QAction*>(name)) a->setChecked(on);
  };
  if (display) {
    tick("menRetro", display->ShowRetrograde);
    tick("menZeitzonen", display->ShowZone);
    tick("menWochentage", display->ShowWeekday);
    tick("menPlanHour", display->HourRuler);
  }
  tick("menPositionskasten1", pnPositionen_->isVisible());
  tick("menVollbild1", FullScreen_);
  // Saving is offered only for a slot that is filled and not yet stored.
  popGrafik_->findChild<QAction*>("menHoroskopspeichern")->setEnabled(Slots_[0] && !Slots_[0]->IsStored());
  popGrafik_->findChild<QAction*>("menHoroskop2speichern")->setEnabled(Slots_[1] && !Slots_[1]->IsStored());
}

// n counts the slots from 0; an empty slot is passed over.
void TGrafForm::menHoroskopspeichernClick(int n)
{
  THorBasis* h = Slots_[static_cast<size_t>(n)].get();
  if (h) MainWindow().AskSaveHoroscope(*h, false);
}

// The object names given here are the keys by which popGrafikPopup finds the entries again; rename
// both together.
void TGrafForm::RegisterHotKeys()
{
  popGrafik_ = new QMenu(this);
  popGrafik_->setObjectName("popGrafik");
  // Makes a tickable entry that flips one boolean setting and redraws. The display is looked up at
  // each click and not kept, and the new value comes from the setting, not from the tick.
  auto option = [this](const char* name, const char* caption, auto member) {
    QAction* a = popGrafik_->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, member] {
      if (TDisplaySettings* display = ChartDisplay()) {
        display->*member = !(display->*member);
        DrawChart();
      }
    });
  };
  option("menRetro", "Rückläufigkeit anzeigen", &TDisplaySettings::ShowRetrograde);
  option("menZeitzonen", "Zeitzonen anzeigen", &TDisplaySettings::ShowZone);
  option("menWochentage", "Wochentage anzeigen", &TDisplaySettings::ShowWeekday);
  option("menPlanHour", "Stundenherrscher", &TDisplaySettings::HourRuler);
  QAction* kasten = popGrafik_->addAction("Positionskasten");
  kasten->setObjectName("menPositionskasten1");
  kasten->setCheckable(true);
  connect(kasten, &QAction::triggered, this, [this] { Positionskasten1Click(true); });
  popGrafik_->addSeparator();
  QAction* save = popGrafik_->addAction("Horoskop speichern ...");
  save->setObjectName("menHoroskopspeichern");
  connect(save, &QAction::triggered, this, [this] { menHoroskopspeichernClick(0); });
  QAction* save2 = popGrafik_->addAction("2. Horoskop speichern ...");
  save2->setObjectName("menHoroskop2speichern");
  connect(save2, &QAction::triggered, this, [this] { menHoroskopspeichernClick(1); });
  popGrafik_->addSeparator();
  QAction* voll = popGrafik_->addAction("&Vollbild");
  voll->setObjectName("menVollbild1");
  voll->setCheckable(true);
  connect(voll, &QAction::triggered, this, [this] { menVollbildClick(); });
  QAction* params = popGrafik_->addAction("&Grafikdefinition...");
  params->setObjectName("menGrafikparameter");
  connect(params, &QAction::triggered, this, [this] { Grafikdefinition1Click(); });
  connect(popGrafik_, &QMenu::aboutToShow, this, [this] { popGrafikPopup(); });

  HotKeys_ = new THotKeys(this);
  HotKeys_->OnKeyDown = [this](QKeyEvent& event) {
    if (MethodFieldKey(event)) return true;
    // Only plain Alt counts. The digit is the distance from Key_0, so Alt+2 passes 2 to
    // AltDigitKey.
    if (event.modifiers() == Qt::AltModifier && event.key() >= Qt::Key_1 && event.key() <= Qt::Key_3)
      return AltDigitKey(event.key() - Qt::Key_0);
    return false;
  };
  // Drops the hot key argument, so that the table below can be written with plain calls.
  auto key = [this](QKeyCombination k, std::function<void()> f) {
    HotKeys_->AddKey(k, [f = std::move(f)](const THotKey&) { f(); });
  };
  key(Qt::ALT | Qt::Key_F2, [this] { Planetenauswahl1Click(); });
  key(Qt::CTRL | Qt::Key_P, [this] { sbDruckClick(); });
  key(Qt::CTRL | Qt::Key_Z, [this] { HeliozentrischClick(); });
  key(Qt::CTRL | Qt::Key_H, [this] { HarmonicClick(); });
  key(Qt::SHIFT | Qt::Key_P, [this] { RhythmusClick(); });
  key(Qt::CTRL | Qt::Key_D, [this] { PlanetenHerrscherClick(); });
  key(Qt::CTRL | Qt::Key_Left, [this] { NextChartClick(-1); });
  key(Qt::CTRL | Qt::Key_Right, [this] { NextChartClick(1); });
  // Qt has separate codes for the main Return key and the Enter key of the keypad, hence two
  // entries.
  key(Qt::ALT | Qt::Key_Return, [this] { Grafikdefinition1Click(); });
  key(Qt::ALT | Qt::Key_Enter, [this] { Grafikdefinition1Click(); });
  key(Qt::CTRL | Qt::Key_F, [] { MainWindow().PlanetMenuFormulaPage(); });
  key(Qt::ALT | Qt::Key_F8, [this] { sbTauschClick(); });
  key(Qt::SHIFT | Qt::Key_F4, [this] { FktMethAspekteClick(); });
  key(Qt::CTRL | Qt::Key_T, [this] { ToggleDerivedButton(10); });
  key(Qt::CTRL | Qt::Key_2, [this] { ToggleDerivedButton(6); });
  key(Qt::CTRL | Qt::Key_B, [this] { ToggleDerivedButton(5); });
  key(Qt::CTRL | Qt::Key_G, [this] { ToggleDerivedButton(9); });
  key(Qt::CTRL | Qt::Key_O, [this] { ToggleDerivedButton(1); });
  key(Qt::CTRL | Qt::Key_1, [this] { ToggleDerivedButton(7); });
  key(Qt::ALT | Qt::Key_F5, [this] { ToggleHypotheticalPoints(); });
  key(Qt::SHIFT | Qt::CTRL | Qt::Key_T, [this] { ToggleDerivedButton(32); });
  // "Grafik speichern" of the window's menu.
  key(Qt::CTRL | Qt::Key_S, [this] { Kopieren1Click(); });
  // The cancel button of the full screen.
  key(QKeyCombination(Qt::Key_Escape), [this] { btCancelVollbildClick(); });
}
