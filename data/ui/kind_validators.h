#pragma once
// The validators of the data-entry form that carry the parameters of the
// derived, pair, place, TSH and clock kinds rather than birth data: the pair
// members, the direction and key of progressions and directions, the Multi
// start, the degree rate, the count of a series, the SVH axis, the Combin
// place mode, the reference file of a place horoscope, the clock parameters
// and the four buttons. Like the birth-data validators they work on the entry
// horoscope (entry_family.h). Most write the chosen value back into the
// settings of section "Eingabe-Maske", so that the next horoscope of the kind
// starts with it.
//
// Combo boxes filled here are drop-down lists; a list choice never refuses.

#include "core/ui/validate_support.h"

#include <cstdint>
#include <string>

enum : int { prPlace = 9, prStartDegree = 11 };

// A signed integer held as an object (string lists keep them in their object
// slots).
class CInteger {
public:
  explicit CInteger(int32_t value) : Value(value) {}
  virtual ~CInteger() = default;
  int32_t Value;
};

// Member 0 or 1 of a pair kind, shown as name and date; the field is disabled.
class CValidCombinName : public CValidBasis {
public:
  CValidCombinName(QWidget* edit, uint8_t member) : CValidBasis(edit), Member(member) {}
  std::string GetHint() override { return {}; }
  void Load() override;
  const uint8_t Member;
};

// The members of a multiple pair kind, one list entry each.
class CValidXNamen : public CValidBasis {
public:
  explicit CValidXNamen(QWidget* comboBox);
  std::string GetHint() override;
  void Load() override;
};

class CValidCombinZeit : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override { return {}; }
  void Load() override;
};

// "Halbsumme" or "Mittelpunkt": how the Combin finds its place.
class CValidCombinOrt : public CValidBasis {
public:
  explicit CValidCombinOrt(QWidget* comboBox);
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
  void TextChanged(bool& advance) override;
  void SetPartner(CValidBasis* partner, int role) override;
  CValidBasis* LongitudePartner = nullptr;
  CValidBasis* LatitudePartner = nullptr;
  CValidBasis* PlacePartner = nullptr;
};

class CValidSVHAchse : public CValidBasis {
public:
  explicit CValidSVHAchse(QWidget* comboBox);
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

class CValidRichtung : public CValidBasis {
public:
  explicit CValidRichtung(QWidget* comboBox);
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

class CValidSolArcKey : public CValidBasis {
public:
  explicit CValidSolArcKey(QWidget* comboBox);
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

class CValidPrimaerKey : public CValidBasis {
public:
  explicit CValidPrimaerKey(QWidget* comboBox);
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

class CValidTertiaerKey : public CValidBasis {
public:
  explicit CValidTertiaerKey(QWidget* comboBox);
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

// The Multi variant; the start-degree field is enabled for "3:Multi 3" only.
class CValidMultiKey : public CValidBasis {
public:
  explicit CValidMultiKey(QWidget* comboBox);
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
  void TextChanged(bool& advance) override;
  void SetPartner(CValidBasis* partner, int role) override;
  CValidBasis* StartDegreePartner = nullptr;
};

// The start of Multi 3: a formula (a zodiac position such as "0Wid" among them).
class CValidMultiGrad : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

// Degrees per year of a degree direction; the sign is the direction.
class CValidDirGrad : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

// A whole degree 0..359, or "n" for the next whole degree.
class CValidTshGrad : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
  void Finish() override;
};

// The number of consecutive horoscopes (1 to 100); more than one leaves only
// "Speichern".
class CValidAnzahl : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

// The geographic reference files of the place horoscope.
class CValidOrtsDateien : public CValidBasis {
public:
  explicit CValidOrtsDateien(QWidget* comboBox);
  std::string GetHint() override;
  bool Store() override;
};

class CValidUhrIntervall : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

class CValidStatusUhr : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

class CValidTransitZone : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

class CValidSpeichern : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override { return "Alt+F2 - Horoskop wird berechnet in der aktuellen Datei abgespeichert"; }
};

class CValidGrafik : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override { return "F9 - Horoskop wird berechnet und angezeigt"; }
};

class CValidCancel : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override { return "ESC - Abbrechen der Eingabe"; }
};

class CValidHelp : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override { return "F1 - Hilfeinformation zu diesem Eingabedialog"; }
};
