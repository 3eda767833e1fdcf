/*
 * Finds aspects between chart points: it reads and writes sets of aspects, orbs and point weights
 * as ini files and tests pairs of longitudes against the set in use. A matrix calculation can
 * first select a group, which may load that group's set; each pair's weights then scale the orbs,
 * and the code found goes into a matrix that the getters, the application state and the grid text
 * read afterwards. List_, the working orbs and the cached factor must stay in step, so a load
 * renews all three. The free functions near the end use one global set, which the parameter hooks
 * create and drop.
 */
#include "calc/aspects.h"

#include "calc/aspect_limits.h"
#include "calc/horoscope.h"
#include "calc/horoscope_services.h"
#include "core/astro_font.h"
#include "core/astro_math.h"
#include "core/codepage.h"
#include "core/data_dirs.h"
#include "core/dialogs.h"
#include "core/file_services.h"
#include "core/format.h"
#include "core/ini_file.h"
#include "core/markup.h"
#include "core/notice_once.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/settings_display.h"
#include "core/text_services.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Does not own the set: the CParameter that created it does, and the Destroying hook clears this
// pointer before that owner lets go.
CAspekte* gAspectSet = nullptr;

// Counted in characters, not bytes, because names are cut with Utf8Left.
constexpr int kNameLength = 8;
// The order is the group numbering from 1: GetGroupName counts commas here, and the ini exchange
// of the group flags uses the same list.
constexpr const char* kGroupNames = "Radix,Horary,Rhythmus,Punkt-Aspekt,Partner,Ereignis,Deutung";

// The codes of the normal aspects come from the place of the rounded angle in
// this string, as the sets of the old program numbered them; the trailing
// zero bytes are part of it (an aspect list longer than 18 still reads its
// default angle here).
constexpr uint8_t kStandardAngles[30] = {0,  90, 180, 120, 60, 30, 150, 45, 135, 72,
                                         144, 51, 103, 154, 40, 80, 36,  108, 0,  0,
                                         0,  0,  0,   0,   0,  0,  0,   0,   0,  0};

// One entry of the built-in list. It carries no orb; orbs come from the set file after the list is
// built.
struct TDefaultAspect {
  const char* Name;
  const char* Abbrev;
  double Angle;
  int32_t Kind;
};

// The first 18 entries stand in the order of kStandardAngles, so each gets its own place as code.
// Septil, 51.4, rounds to 51, which is found at place 11 counted from 0 and gives code 12.
constexpr TDefaultAspect kDefaultAspects[19] = {
    {"Konjunktion", "Konj", 0, akNormal},     {"Quadrat", "Quad", 90, akNormal},
    {"Opposition", "Opp", 180, akNormal},     {"Trigon", "Trig", 120, akNormal},
    {"Sextil", "Sext", 60, akNormal},         {"Semisextil", "HSex", 30, akNormal},
    {"Quinkunx", "Qukx", 150, akNormal},      {"Semiquadrat", "HQua", 45, akNormal},
    {"Sesquiquadrat", "AHQu", 135, akNormal}, {"Quintil", "Quin", 72, akNormal},
    {"Biquintil", "BiQu", 144, akNormal},     {"Septil", "Sept", 51.4, akNormal},
    {"BiSeptil", "Bi_7", 102.9, akNormal},    {"TriSeptil", "Tri7", 154.3, akNormal},
    {"Nonil", "Non", 40, akNormal},           {"BiNonil", "Bi_9", 80, akNormal},
    {"Decil", "Dec", 36, akNormal},           {"TriDecil", "TriD", 108, akNormal},
    {"Spiegelpunkt", "SPkt", 0, akMirror},
};

// The form in which set names are compared and remembered: " klassik " becomes "KLASSIK". The cut
// to eight characters comes after the trimming, so leading blanks do not use up the length.
std::string Normalized(const std::string& name)
{
  return Utf8Left(NormalizeText(name, kNormTrimLeft | kNormTrimRight | kNormUpper), kNameLength);
}

// A set name becomes a file name: it must stay a plain name inside the
// aspect-orb folder.
bool UsableSetName(const std::string& name)
{
  if (name.empty() || name == "." || name == "..") return false;
  // The unsigned type matters: bytes of UTF-8 letters are 128 or more and would count as control
  // characters if they were read as negative.
  for (unsigned char c : name)
    if (c < 32 || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

// Puts the name in place of the first "%s" of the pattern. A pattern without "%s" names one fixed
// file for every set, and an empty result tells LoadAspektSet to stop.
std::string SetFilePath(const std::string& pattern, const std::string& name)
{
  std::string p = pattern.empty() ? DataFilePath(439) : pattern;
  if (p.empty()) return {};
  size_t at = p.find("%s");
  std::string path = at == std::string::npos ? p : p.substr(0, at) + name + p.substr(at + 2);
  QFileInfo info(QString::fromStdString(path));
  // Names are looked up without regard to case and created as spelt.
  return PathNoCase(AdjustPathBackslash(info.absolutePath().toStdString(), 1),
                    info.fileName().toStdString());
}

// What a set shipped with the program holds for a key: the value an orb or
// weight of the user's set that cannot be read falls back to, so that a
// damaged number does not switch its aspect off. A set of a name not shipped
// takes the radix set's; nothing when neither holds the key.
class TShippedSets {
public:
  // The order is the order of search: the set's own shipped file first, KLASSIK for what that one
  // lacks.
  explicit TShippedSets(const std::string& setName) : Names_{setName, "KLASSIK"} {}
  // The text of the key in the first of the two sets that holds it.
  std::string Text(const std::string& section, const std::string& key)
  {
    // The files are opened on the first question, so a load without unreadable values does not
    // touch them.
    if (Files_.empty()) {
      const std::string folder = ResourceFolder() + "orbs";
      for (const std::string& name : Names_) {
        const std::string path = FindFileNoCase(folder, name + ".INI");
        if (!path.empty()) Files_.push_back(std::make_unique<TIniFile>(path));
      }
    }
    for (const auto& file : Files_) {
      // A key that is present but blank counts as missing, and the search goes on to the second
      // file.
      std::string text = TrimBlanks(file->ReadString(section, key, ""));
      if (!text.empty()) return text;
    }
    return {};
  }

private:
  std::string Names_[2];
  std::vector<std::unique_ptr<TIniFile>> Files_;
};

// A share as the orb files write it ("90%"); nothing for another text.
std::optional<double> Share(const std::string& text)
{
  double v = 0;
  // Starts as an error so that an empty text, which is never parsed, gives nothing instead of 0.
  int32_t error = 1;
  if (!text.empty()) StrToFraction(text, v, error);
  return error == 0 && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

double NormDiff(double d, double low, double high) { return NormRange(d, low, high); }

bool IsNormal(const CAspekt& a) { return a.Kind == akNormal; }

int Positions() { return CAspekte::kMatrixSize; }

double Longitude(THorBasis0* h, int p) { return h->PlanetLongitude(p); }

}  // namespace

// ---------------------------------------------------------------- CAspekte

CAspekte::CAspekte() : List_(1) { Weight1.fill(0.5);
  Weight2.fill(0.5);
  SetWeight2_.fill(0.5); }

// Entry 0 of the list is a placeholder, so aspects count from 1 and index 0 can mean "none". The
// pointer leads into List_ and is no longer valid once a set is loaded.
const CAspekt* CAspekte::Aspect(int index) const
{
  return index >= 1 && index <= Count() ? &List_[static_cast<size_t>(index)] : nullptr;
}

// Keeps the placeholder at index 0 and appends the built-in aspects behind it. Codes and orbs are
// not set here; LoadAspektSet fills them in later steps.
void CAspekte::RebuildFromDefaults()
{
  List_.resize(1);
  for (const TDefaultAspect& d : kDefaultAspects) {
    CAspekt a;
    a.Name = d.Name;
    a.Abbrev = d.Abbrev;
    a.Angle = d.Angle;
    a.Kind = d.Kind;
    List_.push_back(a);
  }
}

// Gives each aspect the number under which the matrix stores it. Mirror and special kinds have
// fixed codes; a normal aspect takes the place of its rounded angle in kStandardAngles, or the
// next free number. With the list 0, 20, 90 degrees, 0 gets 1, 20 is not in the table and moves
// from 1 to 2, and 90, whose place is 2, moves on to 3. Codes therefore depend on the order of the
// list.
void CAspekte::AssignCodes()
{
  for (size_t i = 1; i < List_.size(); ++i) List_[i].Code = 0;
  for (size_t i = 1; i < List_.size(); ++i) {
    CAspekt& a = List_[i];
    if (a.Kind == akMirror) {
      a.Code = acMirror;
      continue;
    }
    if (a.Kind == akSpecial2) {
      a.Code = acSpecial2;
      continue;
    }
    if (a.Kind == akSpecial3) {
      a.Code = acSpecial3;
      continue;
    }
    // An angle that is not in the table starts its search for a free number at 1.
    int p = 1;
    double r = std::nearbyint(a.Angle);
    if (r >= 0 && r <= 255)
      for (int k = 0; k < 30; ++k)
        if (kStandardAngles[k] == static_cast<int>(r)) {
          p = k + 1;
          break;
        }
    // Looks only at entries before this one, so an earlier aspect keeps its code and the later one
    // gives way.
    auto taken = [&](int code) {
      for (size_t j = 1; j < i; ++j)
        if (List_[j].Code == code) return true;
      return false;
    };
    while (taken(p)) ++p;
    a.Code = p;
  }
}

// Stores for each active normal aspect the distance to its nearest active neighbour, which
// ScaleOrbs uses to skip aspects that cannot overlap. With the built-in angles all switched on,
// Sextil gets 60 - 51.4 = 8.6. An aspect with orb 0 is off and neither gets nor limits a distance;
// 360 means no neighbour.
void CAspekte::ComputeSpacing()
{
  for (size_t i = 1; i < List_.size(); ++i) {
    CAspekt& a = List_[i];
    a.Spacing = 360;
    if (!IsNormal(a) || a.Orb == 0) continue;
    for (size_t j = 1; j < List_.size(); ++j) {
      const CAspekt& b = List_[j];
      if (j == i || !IsNormal(b) || b.Orb == 0) continue;
      a.Spacing = std::min(a.Spacing, std::fabs(a.Angle - b.Angle));
    }
  }
}

// Reads or writes a set, depending on mode: the Exchange calls go in either direction, so one
// sequence of keys serves both. The steps depend on each other: the aspect list must stand before
// its orbs are looked up by name, and the orbs before the spacing is computed. Returns false for
// an unusable name, an empty path or a write that did not succeed; unreadable values do not make a
// read fail.
bool CAspekte::LoadAspektSet(const std::string& rawName, uint8_t mode)
{
  const std::string name = Utf8Left(rawName, kNameLength);
  if (!UsableSetName(name)) return false;
  const std::string path = SetFilePath(FilePattern, name);
  if (path.empty()) return false;
  // The folder is made for reading too, before the ini file is opened.
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  // The old working orbs belong to the list that is about to be replaced.
  WorkOrbs_.clear();

  TMyIniFile ini(path, mode);
  ini.Section = "Global";
  ini.ExchangeFlags("Anwendungsgruppen", Groups, kGroupNames, Groups);
  // A set is written with the type it was read with, whatever the last
  // matrix calculation made of Type.
  uint16_t type = mode == kIniRead ? Type : SetType_;
  // Type ends as 1 or 2: whatever is not 2 counts as 1. It decides below whether a point has one
  // weight or a pair.
  type = static_cast<uint16_t>(ini.ExchangeChoice("Typ", type, type, "Standard-1,Standard-2"));
  Type = SetType_ = type == 2 ? 2 : 1;

  ini.Section = "Aspekte";
  if (mode == kIniRead) {
    std::vector<std::string> lines = ini.ReadSectionValues("Aspekte");
    // A set of one aspect is a real set: the free point aspect is stored as
    // one aspect with its orb.
    if (lines.empty()) {
      RebuildFromDefaults();
    } else {
      List_.resize(1);
      for (size_t k = 0; k < lines.size(); ++k) {
        CAspekt a;
        // These are only starting values for the exchange below: the name up to "=", the first
        // four characters as abbreviation, and the standard angle of the same place, so that the
        // second line starts with 90.
        a.Name = lines[k].substr(0, lines[k].find('='));
        a.Abbrev = Utf8Left(lines[k], 4);
        a.Angle = k < 30 ? kStandardAngles[k] : 0;
        List_.push_back(a);
      }
    }
  }
  for (size_t i = 1; i < List_.size(); ++i) {
    CAspekt& a = List_[i];
    TIniAspectDef d{a.Abbrev, a.Angle, a.Kind};
    ini.ExchangeAspectDef(a.Name, d);
    a.Abbrev = d.Abbrev;
    a.Kind = d.Kind;
    // Only normal aspects are found by an angle; the other kinds carry 0.
    a.Angle = d.Kind == akNormal ? d.Angle : 0;
    // Kinds below -3 are unknown to the tests; they are kept as entries
    // that are never found.
    if (a.Kind < akSpecial3) a.Kind = akSpecial2;
  }
  // Codes derive from kind and angle, so they can be given only after the definitions have been
  // read.
  if (mode == kIniRead) AssignCodes();

  // A value the orb dialog would refuse, in a file edited by hand, is taken
  // at the dialog's nearest limit and named.
  std::string outside;
  const auto within = [&](const std::string& key, double& value, double high, double shown, const char* unit) {
    // Written so that a NaN also fails the test; not being greater than the limit, it then becomes
    // 0. Values being written are left as they are.
    if (mode != kIniRead || (value >= 0 && value <= high)) return;
    const std::string read = ini.ReadString(ini.Section, key, "");
    // For example an orb of 45 becomes 30 and one of -2 becomes 0; a weight of 7 becomes 6, which
    // the notice shows as 600%.
    value = value > high ? high : 0;
    outside += "\n[" + ini.Section + "] " + key + ": " + read + " wird zu " + FormatEngineering(value * shown) + unit;
  };
  // A value that is no number keeps what the shipped set of the name gives
  // (the aspect stays on), and is named; a missing one is 0, the aspect off.
  std::string unreadable;
  TShippedSets shipped(Normalized(name));
  // The value noted since `before` by the exchange call, named with the one
  // that takes its place.
  const auto named = [&](size_t before, const std::string& used) {
    // SetAside grows when an exchange meets a value it cannot read, so an unchanged size means
    // there is nothing to name.
    if (ini.SetAside.size() == before) return false;
    const TMyIniFile::TSetAside noted = ini.SetAside.back();
    // Takes the note off the list again, because it is reported in the notice below.
    ini.SetAside.resize(before);
    unreadable += "\n[" + noted.Section + "] " + noted.Key + ": " + noted.Written + " wird zu " + used;
    return true;
  };
  ini.Section = "AspektOrben";
  // "#FREIASP" has exactly the eight characters that Normalized keeps, so a longer spelling of
  // that name is recognised as well.
  const double maxOrb = Normalized(name) == "#FREIASP" ? kMaxFreeAspectOrb : kMaxAspectOrb;
  for (size_t i = 1; i < List_.size(); ++i) {
    double& orb = List_[i].Orb;
    // Orbs typed with a decimal comma, as German users write them.
    const std::optional<double> typed =
        mode == kIniRead ? ReadDecimalText(ini.ReadString(ini.Section, List_[i].Name, "")) : std::nullopt;
    if (typed) {
      orb = *typed;
    } else {
      // Reached for a missing orb, for one that is no number, and for every orb in write mode,
      // where typed stays empty and this exchange does the writing.
      const size_t before = ini.SetAside.size();
      ini.ExchangeDouble(List_[i].Name, orb, 0);
      if (ini.SetAside.size() != before) {
        // Without a shipped value the orb stays as the exchange left it.
        if (std::optional<double> v = ReadDecimalText(shipped.Text(ini.Section, List_[i].Name))) orb = *v;
        named(before, FormatEngineering(orb));
      }
    }
    // Comes after the replacement, so a shipped value has to keep the limits too.
    within(List_[i].Name, orb, maxOrb, 1, "");
  }
  // Has to wait for the orbs, because aspects with orb 0 are left out of the spacing.
  ComputeSpacing();

  ini.Section = "Planetengewichtung";
  const IHoroscopeSettings& settings = HoroscopeSettings();
  for (int p = 1; p < kMatrixSize; ++p) {
    // Weights are stored under the name of the point at each matrix position, so a file does not
    // depend on the order of the points. Position 0 has no point.
    std::string key = PlanetName(settings.PointAtPosition(p));
    double& w1 = Weight1[static_cast<size_t>(p)];
    double& w2 = Weight2[static_cast<size_t>(p)];
    const size_t before = ini.SetAside.size();
    // Type 2 keeps two weights for a point, one for each side of a pair; type 1 stores one, which
    // is copied to both sides.
    if (Type == 2) {
      ini.ExchangePercentPair(key, w1, w2, 0.5, 0.5);
      if (ini.SetAside.size() != before) {
        const std::string text = shipped.Text(ini.Section, key);
        const size_t comma = text.find(',');
        const std::optional<double> a = Share(text.substr(0, comma));
        const std::optional<double> b = comma == std::string::npos ? std::nullopt : Share(text.substr(comma + 1));
        // The pair is replaced only as a whole: if one half of the shipped text cannot be read,
        // both weights stay as the exchange left them.
        if (a && b) {
          w1 = *a;
          w2 = *b;
        }
        named(before, FormatEngineering(w1 * 100) + "%," + FormatEngineering(w2 * 100) + "%");
      }
      within(key, w1, kMaxPointWeight, 100, "%");
      within(key, w2, kMaxPointWeight, 100, "%");
    } else {
      ini.ExchangePercent(key, w1, 0.5);
      if (ini.SetAside.size() != before) {
        if (std::optional<double> v = Share(shipped.Text(ini.Section, key))) w1 = *v;
        named(before, FormatEngineering(w1 * 100) + "%");
      }
      within(key, w1, kMaxPointWeight, 100, "%");
      w2 = w1;
    }
  }
  // Keeps the second weights of the set apart, since SelectGroup overwrites Weight2 with Weight1
  // for groups 1 to 4.
  SetWeight2_ = Weight2;
  if (!unreadable.empty())
    NoticeOnce("Die Aspektorbendatei \"" + path +
                   "\" enthält Werte, die keine Zahlen sind; sie gelten mit dem Wert der mitgelieferten Datei:" +
                   unreadable,
               mtWarning);
  if (!outside.empty())
    NoticeOnce("Die Aspektorbendatei \"" + path +
                   "\" enthält Werte, die die Aspektorben nicht annehmen; sie gelten mit der nächsten Grenze:" + outside,
               mtWarning);

  // Registers each name at its list index in the symbol font; GetAspectSymbol later searches the
  // font by these names.
  if (mode == kIniRead && Parameter())
    if (CAstroFont* font = SymbolFontOf(*Parameter()))
      for (int i = 1; i <= Count(); ++i) font->PlaceAspect(List_[static_cast<size_t>(i)].Name, i);

  // Starts from the unscaled orbs, and dropping the cached factor makes the next TestAspect scale
  // them anew.
  WorkOrbs_.assign(List_.size(), 0.0);
  for (size_t i = 1; i < List_.size(); ++i) WorkOrbs_[i] = List_[i].Orb;
  CachedFactor_.reset();
  CurrentSetName = Normalized(name);

  // The order of the tests matters: the file is updated only if writing was blocked neither now
  // nor during the exchanges.
  if (mode == kIniWrite) return !ini.IsWriteBlocked() && !ini.WriteWasBlocked() && ini.UpdateFileOrDiscard();
  return true;
}

// Runs the load sequence in write mode, so the saved name also becomes CurrentSetName.
bool CAspekte::SaveSetByName(const std::string& name)
{
  return LoadAspektSet(Utf8Left(name, kNameLength), kIniWrite);
}

// Makes g the current group and loads its set only when needed: if two groups name the same set,
// changing between them reads no file. A failed load leaves the group changed.
void CAspekte::SelectGroup(uint8_t g)
{
  auto equalise = [&] {
    // Groups 1 to 4 use the same weight whichever side of the pair a point stands on.
    if (g >= 1 && g <= 4) Weight2 = Weight1;
  };
  equalise();
  // This group has no set of its own and goes on with the one in memory; TestAspect combines the
  // weights differently for it.
  if (g == agSpezial) {
    CurrentGroup = g;
    return;
  }
  auto nameOf = [&](uint8_t group) -> std::string {
    return group >= 1 && group <= kGroupCount ? GroupSetNames[group - 1] : std::string();
  };
  // Groups beyond the seven named ones have no set of their own to load.
  if (g != CurrentGroup && !nameOf(g).empty() &&
      (CurrentGroup == agSpezial || CurrentGroup == 0 || nameOf(g) != nameOf(CurrentGroup))) {
    // The group is noted before the load and the weights are made equal after it, because the load
    // refills Weight2.
    CurrentGroup = g;
    LoadAspektSet(nameOf(g), kIniRead);
    equalise();
  } else {
    CurrentGroup = g;
  }
}

// Fills the working orbs with the set's orbs times f, then shrinks those that overlap. The set's
// own orbs stay unchanged, so each call starts afresh.
void CAspekte::ScaleOrbs(double f)
{
  WorkOrbs_.assign(List_.size(), 0.0);
  for (size_t i = 1; i < List_.size(); ++i) WorkOrbs_[i] = f * List_[i].Orb;
  // Neighbouring aspects must never overlap: where an orb reaches past the
  // nearest other aspect, both orbs share the distance in proportion.
  for (size_t i = 1; i < List_.size(); ++i) {
    // An orb of at most half the distance to the nearest neighbour needs no work here. If a pair
    // still overlaps, the other orb is more than half the distance and is treated on its own turn.
    if (!IsNormal(List_[i]) || 2 * WorkOrbs_[i] <= List_[i].Spacing) continue;
    for (size_t j = 1; j < List_.size(); ++j) {
      if (j == i || !IsNormal(List_[j]) || WorkOrbs_[j] == 0) continue;
      double s = WorkOrbs_[i] + WorkOrbs_[j];
      double m = std::fabs(List_[i].Angle - List_[j].Angle);
      // Orbs of 8 at 60 and at 72 degrees add up to 16 over a distance of 12, so each is
      // multiplied by 12/16 and becomes 6.
      if (s > m) {
        WorkOrbs_[i] *= m / s;
        WorkOrbs_[j] *= m / s;
      }
    }
  }
}

// Returns the code of the aspect between two longitudes, 0 for none, with the mirror point and
// exactness added as flags. The weights decide only the orb.
int32_t CAspekte::TestAspect(double l1, double l2, double w1, double w2)
{
  // Weights 0.9 and 0.8 give 0.7 by the sum and 0.72 by the product. A factor of 0 or less leaves
  // no orb that a distance could fall below.
  double f = CurrentGroup == agSpezial ? w1 + w2 - 1 : w1 * w2;
  // Scaling runs over pairs of aspects, so it is repeated only when the factor or the length of
  // the list has changed. Code that changes an orb must reset CachedFactor_.
  if (!CachedFactor_ || *CachedFactor_ != f || WorkOrbs_.size() != List_.size()) {
    CachedFactor_ = f;
    ScaleOrbs(f);
  }
  const double d = NormDiff(l1 - l2, -180, 180);
  // The mirror point is added to whatever normal aspect is found, whatever
  // the order of the list.
  int32_t normal = 0, mirror = 0;
  for (size_t i = 1; i < List_.size(); ++i) {
    const CAspekt& a = List_[i];
    const double orb = WorkOrbs_[i];
    if (a.Kind == akSpecial2 || a.Kind == akSpecial3) continue;
    if (a.Kind == akMirror) {
      // The sum of the longitudes is measured from the nearest multiple of 90: 100 and 83 add up
      // to 183, which is 3 away from 180.
      double dist = std::fabs(NormDiff(l1 + l2, -45, 45));
      if (orb > dist) {
        mirror = acMirror;
        if (MarkExact == 1 && dist < 1) mirror |= acExact;
      }
      continue;
    }
    // The sign of the difference is dropped, so an aspect counts the same in both directions round
    // the circle.
    double dist = std::fabs(std::fabs(d) - a.Angle);
    if (dist < orb) {
      normal = a.Code;
      if (MarkExact == 1 && dist <= 1) normal |= acExact;
    }
  }
  return normal | mirror;
}

// Cells outside the matrix are ignored, which lets callers pass positions unchecked. Row and
// column 0 are valid and are used for free longitudes.
void CAspekte::SetAspect(int row, int column, int32_t code)
{
  if (row < 0 || row >= kMatrixSize || column < 0 || column >= kMatrixSize) return;
  Matrix_[static_cast<size_t>(row)][static_cast<size_t>(column)] = static_cast<int16_t>(code);
}

int16_t CAspekte::GetAspect(int row, int column) const
{
  if (row < 0 || row >= kMatrixSize || column < 0 || column >= kMatrixSize) return 0;
  return Matrix_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// Where a normal aspect and the mirror point coincide, this gives the normal aspect's code; the
// mirror point alone keeps its own.
int32_t CAspekte::GetAspectCode(int row, int column) const
{
  return StripAspectFlags(GetAspect(row, column));
}

void CAspekte::ClearMatrix()
{
  for (auto& row : Matrix_) row.fill(0);
}

// Returns 0 for an unknown code, which Aspect and the getters built on it accept as "no aspect".
int CAspekte::FindAspectByCode(int32_t code) const
{
  if (code == 0) return 0;
  for (int i = 1; i <= Count(); ++i)
    if (List_[static_cast<size_t>(i)].Code == code) return i;
  return 0;
}

double CAspekte::GetAspectAngle(int index) const
{
  const CAspekt* a = Aspect(index);
  return a ? a->Angle : 0;
}

// The orb as last scaled for a pair, so it can change with each TestAspect; GetSetOrb gives the
// unscaled one.
double CAspekte::GetAspectOrb(int index) const
{
  if (!Aspect(index)) return 0;
  return static_cast<size_t>(index) < WorkOrbs_.size() ? WorkOrbs_[static_cast<size_t>(index)]
                                                      : List_[static_cast<size_t>(index)].Orb;
}

double CAspekte::GetSetOrb(int index) const
{
  const CAspekt* a = Aspect(index);
  return a ? a->Orb : 0;
}

void CAspekte::SetAspectOrb(int index, double orb)
{
  if (!Aspect(index)) return;
  // If the working orbs do not match the list, they are rebuilt from the set before one of them is
  // changed.
  if (WorkOrbs_.size() != List_.size()) {
    WorkOrbs_.assign(List_.size(), 0.0);
    for (size_t i = 1; i < List_.size(); ++i) WorkOrbs_[i] = List_[i].Orb;
  }
  if (WorkOrbs_[static_cast<size_t>(index)] != orb) {
    WorkOrbs_[static_cast<size_t>(index)] = orb;
    CachedFactor_.reset();
  }
  List_[static_cast<size_t>(index)].Orb = orb;
}

// Relies on ComputeSpacing having run for the current orbs; gives 360 when no normal aspect is
// switched on.
double CAspekte::GetMinAspectSpacing() const
{
  double m = 360;
  for (int i = 1; i <= Count(); ++i) {
    const CAspekt& a = List_[static_cast<size_t>(i)];
    if (IsNormal(a) && a.Orb != 0) m = std::min(m, a.Spacing);
  }
  return m;
}

// Fills the matrix for one chart, or for two with h1 in the rows and h2 in the columns. Group 0
// lets AspectGroupFor choose. The selected group and Type stay set afterwards.
void CAspekte::CalcAspectMatrix(THorBasis0* h1, THorBasis0* h2, uint8_t g)
{
  if (!h1) return;
  if (g == 0) g = AspectGroupFor(h1, h2, false);
  SelectGroup(g);
  // Must follow SelectGroup, because a set loaded there brings its own Type.
  Type = h2 ? 2 : 1;
  ClearMatrix();
  if (!h2) {
    for (int i = 1; i < Positions(); ++i) {
      if (!h1->IsPointSelected(i)) continue;
      // Within one chart each pair is tested once and stored in both cells; a point is not
      // compared with itself.
      for (int j = i + 1; j < Positions(); ++j) {
        if (!h1->IsPointSelected(j)) continue;
        int32_t c = TestAspect(Longitude(h1, i), Longitude(h1, j), Weight1[static_cast<size_t>(i)],
                               Weight2[static_cast<size_t>(j)]);
        SetAspect(i, j, c);
        SetAspect(j, i, c);
      }
    }
    return;
  }
  // Between two charts the matrix is not symmetric, and a point is also compared with the same
  // point of the other chart.
  for (int i = 1; i < Positions(); ++i) {
    if (!h1->IsPointSelected(i)) continue;
    for (int j = 1; j < Positions(); ++j) {
      if (!h2->IsPointSelected(j)) continue;
      SetAspect(i, j,
                TestAspect(Longitude(h1, i), Longitude(h2, j), Weight1[static_cast<size_t>(i)],
                           Weight2[static_cast<size_t>(j)]));
    }
  }
}

// The results stand in row 0, with the point's position as column. The longitude has weight 1,
// which leaves the point's weight alone as factor under both rules: w * 1 and w + 1 - 1.
void CAspekte::CalcAspectsToLongitude(THorBasis0* h, uint8_t g, double longitude)
{
  if (!h) return;
  SelectGroup(g == 0 ? AspectGroupFor(h, nullptr, false) : g);
  ClearMatrix();
  for (int i = 1; i < Positions(); ++i)
    if (h->IsPointSelected(i))
      SetAspect(0, i, TestAspect(Longitude(h, i), longitude, Weight1[static_cast<size_t>(i)], 1));
}

// Rows are the longitudes counted from 0, columns the points. Group 0 keeps the current group
// here, unlike in CalcAspectMatrix. The matrix is not cleared, so untested cells keep their
// values. Longitudes take the weight of position 1, and those beyond the matrix size are dropped.
void CAspekte::CalcLongitudesToPoints(const double* longitudes, int count, uint8_t g, THorBasis0* h)
{
  if (!h || !longitudes) return;
  if (g != 0) SelectGroup(g);
  for (int k = 0; k < std::min(count, kMatrixSize); ++k)
    for (int j = 1; j < Positions(); ++j)
      if (h->IsPointSelected(j))
        SetAspect(k, j, TestAspect(longitudes[k], Longitude(h, j), Weight1[1],
                                   Weight2[static_cast<size_t>(j)]));
}

// The transposed counterpart of CalcLongitudesToPoints: points in the rows, longitudes from 0 in
// the columns.
void CAspekte::CalcPointsToLongitudes(THorBasis0* h, const double* longitudes, uint8_t g, int count)
{
  if (!h || !longitudes) return;
  if (g != 0) SelectGroup(g);
  for (int i = 1; i < Positions(); ++i)
    if (h->IsPointSelected(i))
      for (int k = 0; k < std::min(count, kMatrixSize); ++k)
        SetAspect(i, k, TestAspect(Longitude(h, i), longitudes[k], Weight1[static_cast<size_t>(i)],
                                   Weight2[1]));
}

void CAspekte::CalcLongitudesToLongitudes(const double* longitudes, int count, uint8_t g, int count2,
                                          const double* longitudes2)
{
  if (!longitudes || !longitudes2) return;
  if (g != 0) SelectGroup(g);
  for (int k = 0; k < std::min(count, kMatrixSize); ++k)
    for (int m = 0; m < std::min(count2, kMatrixSize); ++m)
      SetAspect(k, m, TestAspect(longitudes[k], longitudes2[m], Weight1[1], Weight2[1]));
}

// Marks pairs of points whose midpoint, with all longitudes multiplied by h, meets h * L or a
// point a multiple of 360/rn degrees from it. Cells of selected pairs get acHarmonicHit or 0.
void CAspekte::CalcHarmonicMidpointHits(THorBasis0* h1, THorBasis0* h2, double orb, double n,
                                        double h, double L)
{
  if (!h1) return;
  Type = h2 ? 2 : 1;
  // The reduced n only sets the width of the window; h stays the factor.
  long rn = static_cast<long>(std::trunc(n)), rh = static_cast<long>(std::trunc(h));
  // Divides common factors out of both whole numbers: n = 4 and h = 6 become 2 and 3, so the
  // window is 90 degrees to either side. An n that truncates to 0 skips the loop and counts as 1.
  for (long d = 2; rn > 0 && rh > 0 && d <= rn && d <= rh;) {
    if (rn % d == 0 && rh % d == 0) {
      rn /= d;
      rh /= d;
    } else {
      ++d;
    }
  }
  if (rn == 0) rn = 1;
  const double window = 180.0 / static_cast<double>(rn);
  THorBasis0* other = h2 ? h2 : h1;
  for (int j = 1; j < Positions(); ++j) {
    if (!h1->IsPointSelected(j)) continue;
    double a = Norm360(h * Longitude(h1, j));
    // Within one chart k starts at j itself, so a point's own place is tested as well.
    for (int k = h2 ? 1 : j; k < Positions(); ++k) {
      if (!other->IsPointSelected(k)) continue;
      // The second longitude is taken ahead of the first, so the midpoint lies 0 to 180 degrees
      // beyond it.
      double v = (a + NormRange(h * Longitude(other, k), a, a + 360)) / 2;
      // Chooses the midpoint on the shorter arc: for 10 and 350 the half sum is 180, 170 beyond
      // the first, so it becomes 360. In the order 350 and 10 the result is 360 too.
      if (v - a > 90) v += 180;
      // The orb is multiplied by h because the longitudes were.
      int32_t hit = h * orb > std::fabs(NormRange(v - h * L, -window, window)) ? acHarmonicHit : 0;
      SetAspect(j, k, hit);
      if (!h2) SetAspect(k, j, hit);
    }
  }
}

// Distance in degrees from the exact aspect, without sign. Note the argument order: the point of
// the second chart comes before that of the first. Without h2 both points are taken from h1.
double CAspekte::GetAspectDeviation(THorBasis0* h1, THorBasis0* h2, int32_t code, int pointOfSecond,
                                    int pointOfFirst)
{
  if (!h1) return 0;
  if (!h2) h2 = h1;
  if (code == acSpecial2 || code == acSpecial3) return 0;
  double l1 = Longitude(h1, pointOfFirst), l2 = Longitude(h2, pointOfSecond);
  if (code == acMirror) return std::fabs(NormRange(l1 + l2, -45, 45));
  return std::fabs(std::fabs(NormRange(l1 - l2, -180, 180)) -
                   GetAspectAngle(FindAspectByCode(code)));
}

// Tells from longitudes and rates whether the pair moves away from the exact aspect (1) or towards
// it (2); 0 means that no aspect, a special one or no motion is given. GetApplicationWord turns
// the number into a word.
int CAspekte::ApplicationStateOf(double l1, double l2, double r1, double r2, int32_t code) const
{
  code = StripAspectFlags(code & ~(acExact | acHarmonicHit));
  if (code == 0 || code == acSpecial2 || code == acSpecial3) return 0;
  if (r1 == 0 && r2 == 0) return 0;
  // A sum that has passed the mirror point and still grows, or lies before it and falls, is moving
  // away.
  if (code == acMirror) return ((r1 + r2 >= 0) == (NormRange(l1 + l2, -45, 45) > 0)) ? 1 : 2;
  const int index = FindAspectByCode(code);
  if (index == 0) return 0;
  const double A = GetAspectAngle(index);
  const double D = l2 - l1;
  // The aspect can be exact at +A or at -A, so the difference is measured from both. For l1 = 10,
  // l2 = 105 and A = 90 the offsets are 5 and -175; the nearer one, 5, counts. With rates of 1 and
  // 0.5 the difference shrinks towards 90, and the result is 2.
  const double m = NormRange(D, A - 180, A + 180);
  const double o = NormRange(D, -A - 180, 180 - A);
  const double x = std::fabs(m - A) >= std::fabs(A + o) ? o + A : m - A;
  return (r1 <= r2) == (x > 0) ? 1 : 2;
}

// Reads the code from the matrix, so the matrix must have been calculated for the same charts. As
// in GetAspectDeviation, the point of the second chart is passed first.
int CAspekte::GetApplicationState(THorBasis* h1, THorBasis* h2, int pointOfSecond, int pointOfFirst)
{
  if (!h1) return 0;
  if (!h2) h2 = h1;
  // Speeds that are not meaningful count as 0; when that holds for both charts, the state is 0.
  auto rate = [](THorBasis* h, int p) { return h->SpeedsMeaningful ? h->GetSpeed(p) : 0.0; };
  return ApplicationStateOf(Longitude(h1, pointOfFirst), Longitude(h2, pointOfSecond),
                            rate(h1, pointOfFirst), rate(h2, pointOfSecond),
                            GetAspect(pointOfFirst, pointOfSecond));
}

// Like GetApplicationState, but with the daily rates and without asking SpeedsMeaningful.
int CAspekte::GetApplicationStateByRate(THorBasis* h1, THorBasis* h2, int pointOfSecond,
                                        int pointOfFirst)
{
  if (!h1) return 0;
  if (!h2) h2 = h1;
  return ApplicationStateOf(Longitude(h1, pointOfFirst), Longitude(h2, pointOfSecond),
                            h1->GetDailyRate(pointOfFirst), h2->GetDailyRate(pointOfSecond),
                            GetAspect(pointOfFirst, pointOfSecond));
}

// ---------------------------------------------------------------- global set

CAspekte* GlobalAspectSet() { return gAspectSet; }
void SetGlobalAspectSet(CAspekte* set) { gAspectSet = set; }

// Ties an aspect set to the life of each CParameter. Hooks already present are captured and still
// called, so each call of this function adds another layer; it is meant to run once, before
// parameters are created.
void InstallAspectSetHooks()
{
  TParameterHooks& h = CParameter::Hooks();
  auto created = h.Created;
  h.Created = [created](CParameter& p) {
    if (created) created(p);
    auto set = std::make_shared<CAspekte>();
    // The parameter created last supplies the global set.
    gAspectSet = set.get();
    p.AspectSet = set;
  };
  auto destroying = h.Destroying;
  h.Destroying = [destroying](CParameter& p) {
    // Cleared only if it still points to this parameter's set, so that ending an older parameter
    // leaves a newer one's set in use.
    if (gAspectSet == p.AspectSet.get()) gAspectSet = nullptr;
    p.AspectSet.reset();
    if (destroying) destroying(p);
  };
  auto select = h.SelectAspectGroup;
  h.SelectAspectGroup = [select](CParameter& p) {
    if (select) select(p);
    // The cast relies on the Created hook having put a CAspekte there.
    auto* set = static_cast<CAspekte*>(p.AspectSet.get());
    if (!set) return;
    // The names must be in place first, because SelectGroup looks up the set to load in them.
    set->GroupSetNames = p.Main.AspectOrbs.Names;
    set->SelectGroup(agRadix);
  };
}

int GetAspectCount() { return gAspectSet ? gAspectSet->Count() : 0; }
const CAspekt* GetAspectObject(int index) { return gAspectSet ? gAspectSet->Aspect(index) : nullptr; }

std::string GetAspectName(int index)
{
  const CAspekt* a = GetAspectObject(index);
  return a ? a->Name : std::string();
}

std::string GetAspectAbbrev(int index)
{
  const CAspekt* a = GetAspectObject(index);
  return a ? a->Abbrev : std::string();
}

int32_t GetAspectKind(int index)
{
  const CAspekt* a = GetAspectObject(index);
  return a ? a->Kind : 0;
}

double GetGlobalAspectAngle(int index) { return gAspectSet ? gAspectSet->GetAspectAngle(index) : 0; }

// Gives the orb of the set, not the one scaled for the last pair.
double GetAspectOrbByCode(int32_t code)
{
  if (!gAspectSet) return 0;
  const CAspekt* a = gAspectSet->Aspect(gAspectSet->FindAspectByCode(code));
  return a ? a->Orb : 0;
}

// A special or mirror code standing alone is the aspect itself and is returned whole; the mask
// would otherwise clear it. Combined with a normal code these are flags and are removed.
int32_t StripAspectFlags(int32_t code)
{
  if (code == acSpecial2 || code == acSpecial3 || code == acMirror) return code;
  return code & ~(acSpecial2 | acSpecial3 | acMirror);
}

// Chooses the group for group number 0. The rhythm flag counts only for a single chart that is
// neither a transit nor a prenatal one; two charts are a partner pair only if both are of a
// personal kind.
uint8_t AspectGroupFor(const THorBasis0* h1, const THorBasis0* h2, bool rhythm)
{
  if (!h2) {
    if (h1 && (h1->GetKind() == hkTransit || h1->GetKind() == hkPraenatal)) return agHorary;
    return rhythm ? agRhythmus : agRadix;
  }
  auto personal = [](int kind) {
    return (kind >= 0 && kind <= 4) || kind == 12 || (kind >= 15 && kind <= 17) || kind == 28;
  };
  return h1 && personal(h1->GetKind()) && personal(h2->GetKind()) ? agPartner : agEreignis;
}

// Group 1 is the lowest bit, so group 3 is tested with the value 4. Numbers outside 1 to 16 are in
// no set.
bool IsGroupInSet(int group, uint16_t set)
{
  return group >= 1 && group <= 16 && (set & (1u << (group - 1))) != 0;
}

std::string GetGroupName(int group)
{
  if (group == agSpezial) return "Spezial";
  if (group < 1 || group > CAspekte::kGroupCount) return {};
  std::string list = std::string(kGroupNames) + ",";
  for (int k = 1; k < group; ++k) list.erase(0, list.find(',') + 1);
  return list.substr(0, list.find(','));
}

// Picks the form that suits the column width: for state 1, width 1 gives "s", 4 gives "sep.", 7
// gives "separa.", and larger widths, but also 0, give "separativ".
std::string GetApplicationWord(int state, int width)
{
  const char* words;
  if (state == 1)
    words = "#0#s#1#sep.#2#separa.#3#separativ#4#";
  else if (state == 2)
    words = "#0#a#1#appl.#2#applik.#3#applikativ#4#";
  else
    return {};
  int k = width == 1 ? 0 : (width >= 2 && width <= 5) ? 1 : (width >= 6 && width <= 8) ? 2 : 3;
  std::string s = words;
  // The word stands between its own number mark and the next, which is why each list ends with
  // "#4#".
  std::string open = "#" + std::to_string(k) + "#", close = "#" + std::to_string(k + 1) + "#";
  size_t a = s.find(open) + open.size();
  return s.substr(a, s.find(close) - a);
}

// Tests a single aspect with the caller's orb; the set's orb only tells whether the aspect is
// switched on. For a normal aspect code receives the list index. It is filled in even when the
// pair is out of orb, but left untouched when the aspect is off or special.
bool IsAspectWithinOrb(int index, int32_t& code, double orb, double l1, double l2)
{
  const CAspekt* a = GetAspectObject(index);
  if (!a || a->Orb == 0 || a->Kind == akSpecial2 || a->Kind == akSpecial3) return false;
  if (a->Kind == akMirror) {
    code = acMirror;
    return std::fabs(NormRange(l1 + l2, -45, 45)) < orb;
  }
  code = index;
  return std::fabs(std::fabs(NormRange(l1 - l2, -180, 180)) - a->Angle) < orb;
}

// Finds the font position whose name matches the aspect, since codes and font places need not
// agree. The code and the list index are tried before the whole font is searched; without a match
// the code itself is returned.
int GetAspectSymbol(int32_t code)
{
  if (!gAspectSet) return code;
  const int index = gAspectSet->FindAspectByCode(code);
  const CAspekt* a = gAspectSet->Aspect(index);
  CAstroFont* font = Parameter() ? SymbolFontOf(*Parameter()) : nullptr;
  if (!a || !font) return code;
  const std::string name = NormalizeText(a->Name, kNormTrimLeft | kNormTrimRight | kNormUpper);
  auto at = [&](int pos) { return pos >= 0 && pos < font->AspectCount() && font->AspectName(pos) == name; };
  if (at(code)) return code;
  if (at(index)) return index;
  for (int i = 0; i < font->AspectCount(); ++i)
    if (at(i)) return i;
  return code;
}

// True when the opposite end of the point's axis stands at an earlier position. Exactly one end is
// second, so leaving those out keeps each axis once.
bool IsSecondOfAxisPair(int n, THorBasis0* h)
{
  if (!h) return false;
  CPlanBasis* point = h->PlanetObject(n);
  if (!point) return false;
  const PointCode partner = point->GetOppositeCode();
  if (partner == 0) return false;
  const IHoroscopeSettings& s = HoroscopeSettings();
  for (int k = 1; k < n; ++k)
    if (s.PointAtPosition(k) == partner) return true;
  return false;
}

// Appends one line per listed point to lines, as a triangular grid: a row has cells only for the
// points above it. It uses the global set and leaves that set's matrix, group and type changed.
void BuildAspectGridText(THorBasis* h, bool withPositions, bool withDeviations, bool mundane,
                         std::vector<std::string>& lines, bool withFrame)
{
  CAspekte* set = gAspectSet;
  if (!h || !set) return;
  const bool bothEnds = Parameter() && Parameter()->Main.AspectLists.OppositeAxis;
  std::vector<int> rows;
  for (int p = 1; p < CAspekte::kMatrixSize; ++p)
    if (h->IsPointSelected(p) && (bothEnds || !IsSecondOfAxisPair(p, h))) rows.push_back(p);

  // The chart's own setting is put back as soon as the matrix is done, so the caller's chart is
  // left as it was.
  const uint8_t savedMundane = h->Mundane;
  h->Mundane = mundane ? 1 : 0;
  set->CalcAspectMatrix(h, nullptr, 0);
  h->Mundane = savedMundane;

  const IHoroscopeSettings& s = HoroscopeSettings();
  for (size_t r = 0; r < rows.size(); ++r) {
    const int p = rows[r];
    std::string line;
    if (withFrame) line += MakeLineTag('U', 0, 0) + MakeLineTag('O', 0, 0) + MakeLineTag('R', 0, 100);
    line += MakeAlignTag('R', std::string{static_cast<char>(kMarkupPoint),
                                          static_cast<char>(s.PointAtPosition(p))});
    if (withPositions) {
      line += "\t";
      CPlanBasis* point = h->PlanetObject(p);
      if (point && point->IsRetrograde())
        line += std::string{static_cast<char>(kMarkupRetrograde), 1};
      line += FormatZodiacPos(1, 1, h->PlanetLongitude(p));
    }
    line += "\t";
    // The row's own point is not included, so the first row has no cells.
    for (size_t k = 0; k < r; ++k) {
      const int q = rows[k];
      std::string cell;
      const int32_t code = set->GetAspectCode(p, q);
      if (code != 0) {
        const int glyph = GetAspectSymbol(code);
        // The symbol is written as a single byte after its mark, so only 1 to 255 can be shown.
        if (glyph > 0 && glyph < 256)
          cell += std::string{static_cast<char>(kMarkupAspect), static_cast<char>(glyph)};
        if (withDeviations)
          cell += MakeMarkupTag(7, FormatFloatDot(0, 1, set->GetAspectDeviation(h, h, code, q, p)));
      }
      // An empty cell is given a blank, so that its alignment tag still encloses some text.
      line += MakeAlignTag('M', cell.empty() ? std::string(" ") : cell) + "\t";
    }
    if (withFrame) line += MakeLineTag('L', 0, 100);
    lines.push_back(line);
  }
}
