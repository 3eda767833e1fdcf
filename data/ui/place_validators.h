#pragma once
// The validators of the place block and the zone and house-system rows of
// the data-entry form: zone (with the atlas suggestion for the place and
// date), longitude, latitude, country, size, the place name that steps
// through the atlas, and the house system. They work on the entry horoscope
// (entry_family.h). The atlas zone file "ZON_QD.55" and country file
// "CNT_QD.55" are read while their validators live; missing files leave the
// lists empty and typed values are stored as typed.
//
// A hand change of the longitude or latitude by more than 0.01 degree, or of
// the size, marks the place changed and to be saved (TOrtSave); the place
// hints then show the toggle "geänderten &Ort speichern".

#include "core/place_value.h"
#include "core/ui/validate_support.h"
#include "data/atlas_files.h"
#include "data/time_zones.h"

#include <QPointer>

#include <array>
#include <string>
#include <vector>

class QCompleter;
class QLabel;

// Zone abbreviations of the atlas, on an editable combo box (5 characters).
class CValidZeitzone : public CValidBasis {
public:
  explicit CValidZeitzone(QWidget* comboBox);
  ~CValidZeitzone() override;
  std::string GetHint() override;
  void Load() override;
  // Takes the listed zone, a zone the time value knows, or asks for the
  // offset of an unknown one (input help 7, the text stays). Never refuses.
  bool Store() override;
  void TextChanged(bool& advance) override;
  // 1065: the suggested zone.
  void Command(int id, int value) override;

  // The zone of the entry horoscope is the one the atlas suggested, not one
  // the user typed or picked in the field.
  bool TakenFromAtlas() const;
  // The atlas chooses the zone for the date and time entered: the user has
  // neither typed nor picked one in this dialog, and the zone in the field
  // is the atlas's suggestion taken here or, when the moment or the place is
  // new (momentOrPlaceNew), a zone the atlas has for the place at any date.
  bool AtlasChoosesZone(bool momentOrPlaceNew) const;
  // The readings of the entry horoscope's clock time at its place.
  TClockReadings Readings() const;
  // Puts a reading's zone into the field and the horoscope's time; a zone
  // the user chose counts as his own from then on.
  void TakeReading(const TZoneReading& reading, bool chosenByUser);
  // Notes, as the entry starts, whether the zone it starts with is the
  // atlas's under another name or none (a record of another program gives
  // the offset alone): the offset the atlas gives for the place at the
  // entry's moment, under a name the atlas does not list. Such a zone
  // follows a new moment or place like the atlas's own.
  void NoteEntryZone();

  // The label beside the field that shows the zone offset; set by the form.
  QLabel* DeltaLabel = nullptr;
  std::string Description;
  std::string Suggestion;
  double SuggestedOffset = 0;

private:
  // The field's text as a key: 4 characters, upper-cased.
  std::string Key() const;
  // |x| = 100 local time, above 24 nothing, else the offset.
  void ShowDelta(double x);
  TAtlasFile Zones_;
  // The zone last taken over from the atlas; empty once the user typed or
  // picked one himself.
  std::string AtlasZone_;
  QPointer<QCompleter> Completer_;
  // The user typed or picked a zone in this dialog.
  bool UserZone_ = false;
  // The zone the entry started with, when it is the atlas's by its offset
  // (NoteEntryZone); empty otherwise.
  std::string EntryZoneOfAtlas_;
  bool EntryZoneIsAtlas_ = false;
  std::vector<QMetaObject::Connection> UserEdits_;
};

// A longitude typed by the user (not one the program put into the field)
// counts as given for a new place once it is stored.
class CValidEreignisLaenge : public CValidBasis {
public:
  explicit CValidEreignisLaenge(QWidget* edit);
  ~CValidEreignisLaenge() override;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
  // Any command: the toggle of the place-save flag.
  void Command(int id, int value) override;

private:
  bool Typed_ = false;
  QMetaObject::Connection TypingWatch_;
};

// The birth longitude: "M" asks for the longitude from the MC; a longitude
// also becomes the local-mean-time longitude of the own time.
class CValidLaenge : public CValidEreignisLaenge {
public:
  explicit CValidLaenge(QWidget* edit);
  std::string GetHint() override;
  bool Store() override;
  void TextChanged(bool& advance) override;
  void SetPartner(CValidBasis* partner, int role) override;
  CValidBasis* ZonePartner = nullptr;
};

class CValidEreignisBreite : public CValidBasis {
public:
  explicit CValidEreignisBreite(QWidget* edit);
  ~CValidEreignisBreite() override;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
  void Command(int id, int value) override;

private:
  bool Typed_ = false;
  QMetaObject::Connection TypingWatch_;
};

// The birth latitude: "A" asks for the latitude from the AC.
class CValidBreite : public CValidEreignisBreite {
public:
  explicit CValidBreite(QWidget* edit);
  std::string GetHint() override;
  void TextChanged(bool& advance) override;
  void SetPartner(CValidBasis* partner, int role) override;
  CValidBasis* ZonePartner = nullptr;
};

// Country codes of the atlas, on an editable combo box (4 characters).
class CValidLand : public CValidBasis {
public:
  explicit CValidLand(QWidget* comboBox);
  ~CValidLand() override;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
  void TextChanged(bool& advance) override;
  std::string Description;

private:
  std::string Key() const;
  TAtlasFile Countries_;
  QPointer<QCompleter> Completer_;
};

class CValidGroesse : public CValidBasis {
public:
  using CValidBasis::CValidBasis;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
};

// The place name. A name that differs from the place's is looked up in the
// atlas (the entry of that name or the next) and the place list is asked for
// (input help 2); the spin button and the arrow keys step to the previous or
// next entry. The co-ordinates, country and size partners follow every step;
// Restore brings back the place as it was typed.
class CValidSpinOrt : public CValidSpinBasis {
public:
  CValidSpinOrt(QWidget* edit, TSpinButton* spinButton);
  ~CValidSpinOrt() override;
  std::string GetHint() override;
  void Load() override;
  bool Store() override;
  void TextChanged(bool& advance) override;
  void Spin(bool up) override;
  void Command(int id, int value) override;
  void SetPartner(CValidBasis* partner, int role) override;
  // Leaving the place list with Escape or "Abbr.": with changed set, the
  // typed place counts as changed and to be saved.
  void Restore(bool changed);
  // The Delete key in the place list: removes the shown user place.
  void Delete();

  // The place list shows the place of the name typed (by place key, so
  // "muenchen" is München and "Giessen" Gießen), or of it with a qualifier
  // ("Halle (Saale)" for "Halle"), not a similar name the atlas offered for
  // it.
  bool ShowsTypedName() const;

  CValidBasis* LongitudePartner = nullptr;
  CValidBasis* LatitudePartner = nullptr;
  CValidBasis* CountryPartner = nullptr;
  CValidBasis* SizePartner = nullptr;
  bool Stepping = false;
  COrt Typed;
  bool IsUserPlace = false;
  // The user stepped through the list to the entry shown.
  bool SteppedByUser = false;

private:
  // mode '<' previous, '=' the entry of that name or the next, '>' next.
  void Step(char mode);
  void TakeNameIntoPlace();
};

class CValidHaussystem : public CValidBasis {
public:
  explicit CValidHaussystem(QWidget* comboBox);
  std::string GetHint() override;
  void Load() override;
  // "Equaldef" asks for the first-house formula once per visit of the field.
  bool Store() override;
  void SelectHouseSystem(int code);
  bool AskFormula = false;
  static constexpr std::array<int, 11> kCodes = {1, 2, 11, 5, 12, 22, 23, 3, 17, 19, 24};
};
