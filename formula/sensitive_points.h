#pragma once
// Sensitive points: named points whose longitude a formula gives, with an
// optional second formula for night charts (the Sun below the horizon).
// The user defines them in pars.ini, section "sensitive Punkte", one point a
// line: name=[*,]day formula[,night formula] ("*," selects the point for
// the direction lists, "\," is a comma inside a formula). The program keeps
// the compiled points in the cache pars.x32, rebuilt from pars.ini whenever
// pars.ini is newer; the sensitive-points dialog writes the cache only.
//
// A pars.x32 record: 4 bytes 0, state, selection byte, 2 bytes 0, the nine
// lengths + 1 as int32 (name, day formula, its compiled list, reference
// table and display form, then the same of the night formula), and the
// strings as short strings (a length byte, then the bytes); the night ones
// only when the night formula is not empty. Texts are stored in the Windows
// code page, compiled lists as they are. The cache is outside input: a short
// record, a string longer than 255 bytes, a name or formula with a control
// character or a compiled list that does not check makes it rebuilt.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class THorBasis0;

// States of a point.
enum : uint8_t {
  spCompileBoth = 0,
  spCompileDay = 1,
  spCompileNight = 2,
  spFailed = 3,        // shown as "err"
  spDayAndNight = 4,   // compiled, with a night formula of its own
  spDayOnly = 5,       // compiled, the day formula only
};

inline constexpr int kSensitiveHeadLength = 44;
// Data-file ids of pars.ini and pars.x32.
inline constexpr int16_t kParsIniId = 450;
inline constexpr int16_t kParsCacheId = 451;

class TSensitiverPunkt {
 public:
  // Each text keeps at most what a short string of the cache holds (255
  // bytes as stored).
  const std::string& GetName() const { return Name_; }
  void SetName(const std::string& text);
  const std::string& TagFormel() const { return TagFormel_; }
  void SetTagFormel(const std::string& text);
  const std::string& TagLisp() const { return TagLisp_; }
  void SetTagLisp(const std::string& bytes);
  const std::string& TagItem() const { return TagItem_; }
  void SetTagItem(const std::string& bytes);
  const std::string& TagDarst() const { return TagDarst_; }
  void SetTagDarst(const std::string& markup);
  const std::string& NachtFormel() const { return NachtFormel_; }
  void SetNachtFormel(const std::string& text);
  const std::string& NachtLisp() const { return NachtLisp_; }
  void SetNachtLisp(const std::string& bytes);
  const std::string& NachtItem() const { return NachtItem_; }
  void SetNachtItem(const std::string& bytes);
  const std::string& NachtDarst() const { return NachtDarst_; }
  void SetNachtDarst(const std::string& markup);

  uint8_t State() const { return State_; }
  uint8_t IsSelected() const { return Selected_; }
  void SetSelected(uint8_t selected) { Selected_ = selected; }
  // Not owned; set before values are asked for.
  THorBasis0* Horoscope = nullptr;

  // Fills the point from one definition line "name=value"; false for a
  // line the grammar drops (empty, a section or comment, no "=").
  bool ParseDefinition(const std::string& line);
  // Compiles what the state asks for; true when the point is compiled
  // (state 4 or 5). A formula that does not compile, and one whose compiled
  // form would not fit the cache, leave state 3.
  bool CompileFormulas();
  // The longitude 0..360 for the horoscope; -1 without a horoscope, for a
  // failed compilation or evaluation.
  double Evaluate();
  // The value as a zodiac position with the sign glyph; empty when there is
  // none.
  std::string GetValueText();
  // The formula that counts for the horoscope: the day formula by day or
  // for a point without night formula, else the night formula. Empty
  // without a horoscope or when the point does not compile.
  std::string GetActiveFormel();
  std::string GetActiveDarst();
  std::string GetActiveLisp();
  std::string GetActiveItem();

  // One cache record appended to out (the formulas compiled first).
  void WriteToCache(std::string& out);
  // One cache record from data at pos, which moves behind it; false when the
  // record is short or invalid.
  bool ReadFromCache(std::string_view data, size_t& pos);

 private:
  bool DayIsActive();
  bool CompileOne(const std::string& formula, std::string& lisp, std::string& item, std::string& darst);

  std::string Name_;
  std::string TagFormel_;
  std::string TagLisp_;
  std::string TagItem_;
  std::string TagDarst_;
  std::string NachtFormel_;
  std::string NachtLisp_;
  std::string NachtItem_;
  std::string NachtDarst_;
  uint8_t State_ = spCompileBoth;
  uint8_t Selected_ = 0;
};

class TSensitivePunkteListe {
 public:
  // Every point, or the selected ones only. When pars.ini is newer than
  // pars.x32 (or pars.x32 is missing, or damaged) the cache is rebuilt from
  // pars.ini first. Neither file: an empty list. File errors raise
  // EInOutError.
  void LoadAllPoints() { LoadPoints(true); }
  void LoadSelectedPoints() { LoadPoints(false); }
  // Writes every point to pars.x32; EInOutError when it cannot be written
  // (the old cache then stays).
  void SaveCache();

  int Count() const { return static_cast<int>(Points_.size()); }
  TSensitiverPunkt* GetPoint(int index) const;
  // The definition line of a point after a rebuild; empty after loading
  // the cache.
  const std::string& Line(int index) const;
  // Hands the points over; the list is empty afterwards.
  std::vector<std::unique_ptr<TSensitiverPunkt>> TakePoints();
  // True when the last load rebuilt the cache.
  bool Rebuilt() const { return Rebuilt_; }

 private:
  void LoadPoints(bool all);
  void RebuildPointCache(const std::string& iniPath);

  std::vector<std::string> Lines_;
  std::vector<std::unique_ptr<TSensitiverPunkt>> Points_;
  bool Rebuilt_ = false;
};

// Writes the points as the whole of pars.x32, in order; EInOutError when it
// cannot be written, the old file then unchanged.
void WriteSensitivePointCache(const std::vector<TSensitiverPunkt*>& points);
