#pragma once
// What the chart painter tests share: the program's start (settings loaded,
// aspect set, horoscope kinds and the chart layout class installed,
// horoscopes reading the settings), a known radix computed from the shipped
// ephemeris, and a chart painted as the chart window paints it: the
// 496-pixel square filled with the chart background, the chart square
// (0, 0)-(4800, 4800) on (8, 8)-(488, 488), wheel, chart function and rhythm
// ring. Radii in layout units of the classic layouts (outer circle 239) are
// about pixels here: 2400 logical units are 240 pixels.
//
// A picture whose checks fail is kept as PNG in the temporary folder
// (dalvos-chart-tests); with DALVOS_CHART_PNG set to a folder every picture
// is kept there.

#include "calc/aspects.h"
#include "calc/astro/fixed_stars.h"
#include "calc/astro/ephemeris.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "calc/parameter_settings.h"
#include "chart/chart_functions.h"
#include "chart/chart_layouts.h"
#include "chart/chart_painter.h"
#include "chart/rhythm_ring.h"
#include "core/astro_math.h"
#include "core/layout_cache.h"
#include "tests/chart/chart_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iostream>
#include <optional>

class ChartPainterTest : public ChartCanvasTest {
protected:
  ChartPainterTest()
  {
    // The settings again, as the program start makes them: with the aspect
    // set and the layout class installed before they load.
    Settings_.reset();
    InstallAspectSetHooks();
    InstallHoroscopeKinds();
    InstallChartLayoutClass();
    Settings_ = std::make_unique<CParameter>();
    Settings_->Load();
    HoroscopeSettings_ = std::make_unique<TParameterHoroscopeSettings>(*Settings_);
    SetHoroscopeSettings(HoroscopeSettings_.get());
    DistinctSignColours();
    Display().Colours.Slots[kColourSlotNamed + 1] = kBackground;
    // Orb sets of every application group with the major aspects on.
    const std::string orbs = "[AspektOrben]\nKonjunktion=8\nQuadrat=6\nOpposition=8\nTrigon=6\nSextil=4\n";
    for (const char* set : {"KLASSIK", "UHR", "RHYTHMUS", "P_ASPEKT", "PAAR_ASP", "RAD_ERG", "DEUTUNG"}) WriteBytes(Settings_->Folders[dfAspektOrben] + set + ".INI", orbs);
    GlobalAspectSet()->LoadAspektSet("KLASSIK", 0);
  }
  ~ChartPainterTest() override
  {
    for (const auto& [name, image] : Pictures_) Keep(name, image, HasFailure());
    Radix_.reset();
    Second_.reset();
    SetHoroscopeSettings(nullptr);
    HoroscopeSettings_.reset();
    ChartLayoutValues() = {};
  }

  static constexpr int32_t kBackground = 0xF0F0F0;
  static QRgb Rgb(int32_t colour) { return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }
  static constexpr QPoint kCentre{248, 248};

  // Munich, 25 April 1950, about 19:01 UT (a birth of the calc tests).
  std::unique_ptr<THorBasis> MakeRadix(double jdTT = 2433396.2927, double longitude = 11.5755,
                                       double latitude = 48.1372)
  {
    std::unique_ptr<THorBasis> h;
    CreateHoroscope(h, 0);
    h->GetOrt().SetLongitude(longitude);
    h->GetOrt().SetLatitude(latitude);
    h->GetTime().SetJulianDay(EtToUt(jdTT - kEphemerisDayZero));
    h->SetHouseSystem(1);
    h->SetStored(1);
    THorBasis::ComputeIfDirty(h.get());
    return h;
  }
  THorBasis& Radix()
  {
    if (!Radix_) Radix_ = MakeRadix();
    return *Radix_;
  }

  // The layout the chart window fetches for a layout number.
  CHorDarst* Layout(int number)
  {
    Display().Display.Layout = static_cast<uint8_t>(number);
    PainterState().Layout = number;
    return Settings_->ChartLayout();
  }

  // Paints as the chart window does, into a fresh picture.
  QImage Paint(CHorDarst* layout, THorBasis* h1, THorBasis* h2 = nullptr, THorBasis* h3 = nullptr,
               const std::string& name = {})
  {
    Image_.fill(Rgb(kBackground));
    PaintWith(*Canvas_, *My_, 480, layout, h1, h2, h3);
    QImage image = Snapshot();
    if (!name.empty()) Pictures_.emplace_back(name, image);
    return image;
  }
  // Paints as Paint does with a chart square of the given size, 8 pixels
  // from each edge of a picture of its own.
  QImage PaintSquare(int square, CHorDarst* layout, THorBasis* h1, THorBasis* h2 = nullptr,
                     const std::string& name = {})
  {
    QImage image = MakeImage(square + 16, square + 16);
    image.fill(Rgb(kBackground));
    {
      TCanvas canvas(image);
      TMyCanvas my(canvas);
      PaintWith(canvas, my, square, layout, h1, h2, nullptr);
    }
    if (!name.empty()) Pictures_.emplace_back(name, image);
    return image;
  }
  // The chart window's painting, the chart square of the given size with
  // its top left corner `edge` pixels into the picture.
  void PaintWith(TCanvas& canvas, TMyCanvas& my, int square, CHorDarst* layout, THorBasis* h1, THorBasis* h2,
                 THorBasis* h3, int edge = 8)
  {
    my.SetMapping(edge, edge, edge + square, edge + square, 0, 0, 4800, 4800);
    my.BackgroundColour = kBackground;
    MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours;
    canvas.SetBrush({kBackground, TBrushStyle::Solid});
    PaintChartWheel(my, h1, h2 ? h2 : h1, layout, h3 ? h3 : h2 ? h2 : h1);
    canvas.SetBrush({kBackground, TBrushStyle::Solid});
    PaintAspectLines(my, h1, h2, false, layout, h3);
    canvas.SetBrush({kBackground, TBrushStyle::Solid});
    PaintRhythmRing(my, h1, h2, false, layout, h3);
  }
  QImage PaintLayout(int number, THorBasis* h1, THorBasis* h2 = nullptr, const std::string& name = {})
  {
    return Paint(Layout(number), h1, h2, nullptr, name);
  }

  // The point of a chart angle and radius in layout units (239 = 240 px).
  static QPoint At(double radius, double angle) { return Polar(kCentre, radius * 240.0 / 239.0, angle); }
  static QPoint AtLogical(double radius, double angle) { return Polar(kCentre, radius / 10.0, angle); }

  bool IsBackground(const QImage& image, QPoint p) const { return image.pixel(p) == Rgb(kBackground); }
  // Whether a pixel within d of p has the colour (or text's blend of it).
  static bool ColourNear(const QImage& image, QPoint p, int32_t colour, int d = 2)
  {
    for (int y = p.y() - d; y <= p.y() + d; ++y)
      for (int x = p.x() - d; x <= p.x() + d; ++x)
        if (image.rect().contains(x, y) && image.pixel(x, y) == Rgb(colour)) return true;
    return false;
  }

  // The chart's star list ("fix_graf.dtx") with the stars of these names
  // from the shipped catalogue, in this order; a name not in the catalogue
  // becomes a star of its own at the given right ascension (declination 0).
  std::string WriteChartStars(const std::vector<std::string>& names,
                              const std::vector<std::pair<std::string, double>>& extra = {})
  {
    TFixsternListe catalogue;
    catalogue.LoadFromPath(std::string(DALVOS_RESOURCE_DIR) + "/fixstars/fixstern.dtx");
    std::vector<std::unique_ptr<TFixstern>> own;
    std::vector<const TFixstern*> stars;
    for (const std::string& name : names)
      for (int i = 0; i < catalogue.Count(); ++i)
        if (catalogue.Star(i).GetName() == name) {
          stars.push_back(&catalogue.Star(i));
          break;
        }
    for (const auto& [name, ra] : extra) {
      own.push_back(std::make_unique<TFixstern>());
      own.back()->SetName(name);
      own.back()->SetRectascension(ra);
      stars.push_back(own.back().get());
    }
    const std::string path = DataFilePath(452);
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    WriteFixsternFile(path, stars);
    return path;
  }

  // A layout file of the test's own, offered for a layout number: the given
  // sections, every other section empty.
  CHorDarst* FixtureLayout(int number, const std::string& name, const std::string& sections)
  {
    std::string text = sections;
    for (const char* section : {"Global", "TierKreise", "GradKreise", "PlanetenSaetze", "FixsternKreise",
                                "HaeuserSysteme", "AchsenSaetze", "GradStrichKreise", "Kreise", "Beschriftung",
                                "Texte"})
      if (sections.find(std::string("[") + section + "]") == std::string::npos)
        text += std::string("[") + section + "]\n" + (std::string(section) == "Global" ? "" : "Anzahl=0\n");
    WriteBytes(Settings_->Folders[dfGrafikdefinitionen] + name + ".gdf", text);
    Settings_->Main.Layouts.Files[static_cast<size_t>(number - 1)] = name;
    return Layout(number);
  }

  // Paints as Paint does onto a device that records every call, one device
  // unit a logical unit: the chart centre is (2400, 2400).
  std::vector<TChartCall> Record(CHorDarst* layout, THorBasis* h1, THorBasis* h2 = nullptr, THorBasis* h3 = nullptr)
  {
    TChartRecordingDevice device;
    {
      TCanvas canvas(device);
      TMyCanvas my(canvas);
      my.HitList = HitList;
      PaintWith(canvas, my, 4800, layout, h1, h2, h3, 0);
    }
    return device.Engine.Calls;
  }
  static std::vector<TChartCall> Only(const std::vector<TChartCall>& calls, TChartCall::Kind kind)
  {
    std::vector<TChartCall> r;
    for (const TChartCall& c : calls)
      if (c.What == kind) r.push_back(c);
    return r;
  }
  // A point of the recorded chart at radius r (logical units) and angle t.
  static QPointF Rec(double r, double t)
  {
    return {2400 + r * std::cos(t * kPi / 180), 2400 + r * std::sin(t * kPi / 180)};
  }
  static bool Near(QPointF a, QPointF b, double d = 3) { return std::hypot(a.x() - b.x(), a.y() - b.y()) <= d; }
  // The recorded lines that join the two points (either way round).
  static std::vector<TChartCall> LinesBetween(const std::vector<TChartCall>& calls, QPointF a, QPointF b,
                                              double d = 3)
  {
    std::vector<TChartCall> r;
    for (const TChartCall& c : calls)
      if (c.What == TChartCall::LineCall && ((Near(c.A, a, d) && Near(c.B, b, d)) || (Near(c.A, b, d) && Near(c.B, a, d))))
        r.push_back(c);
    return r;
  }
  // The radius and chart angle of a recorded point.
  static double RadiusOf(QPointF p) { return std::hypot(p.x() - 2400, p.y() - 2400); }
  static double AngleOf(QPointF p) { return Norm360(std::atan2(p.y() - 2400, p.x() - 2400) * 180 / kPi); }
  static double AngleDistance(double a, double b) { return std::fabs(NormRange(a - b, -180, 180)); }
  static QString TextOf(const TChartCall& c) { return c.Text; }

  TGrafObjects* HitList = nullptr;

  static void Keep(const std::string& name, const QImage& image, bool failed)
  {
    QString folder = qEnvironmentVariable("DALVOS_CHART_PNG");
    if (folder.isEmpty()) {
      if (!failed) return;
      folder = QDir::tempPath() + "/dalvos-chart-tests";
    }
    QDir().mkpath(folder);
    const QString file = folder + "/" + QString::fromStdString(name) + ".png";
    image.save(file);
    if (failed) std::cerr << "picture kept: " << file.toStdString() << "\n";
  }

  std::unique_ptr<TParameterHoroscopeSettings> HoroscopeSettings_;
  std::unique_ptr<THorBasis> Radix_, Second_;
  std::vector<std::pair<std::string, QImage>> Pictures_;
};
