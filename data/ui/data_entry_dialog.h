#pragma once
// The data-entry dialog "DALVOS - <kind>": one form whose rows are
// rearranged for every horoscope kind. The rows keep their design positions;
// the set-up hides, shifts and swaps whole rows by position, registers the
// field validators of the kind and loads them. The hint box on the right
// shows the focused field's hint, or an input help (place list, time from a
// position, zone offset, first-house formula) while the other fields are
// disabled. "Grafik" (F9) and "Speichern" (Alt+F2) store every field and
// hand the horoscope over (calc/global_data.h).

#include "core/ui/hint_panel.h"
#include "data/ui/entry_dialog.h"
#include "data/ui/entry_family.h"

#include <QDialog>

#include <string>

class CValidateSupport;
class CValidBasis;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDateEdit97;
class TSpinButton;

// Help control kinds and roles of the input helps.
enum : int { hcLabel = 0, hcSpeedButton = 1, hcBitmapButton = 2, hcEdit = 3 };
enum : int { hrNone = 0, hrUp = 1, hrDown = 2, hrDelete = 3, hrOk = 4, hrCancel = 5, hrInput = 6, hrText = 7 };
// Tag bit of a control that an input help disabled.
enum : int { kTagHelpDisabled = 64 };

class TdlgEingabe : public QDialog, public IEntryForm, public IEntryDialog {
  Q_OBJECT
public:
  explicit TdlgEingabe(QWidget* parent = nullptr);
  ~TdlgEingabe() override;

  // IEntryDialog
  void SetupForKind(THorBasis* base, int kind) override;
  void ResumeEntry(int kind, std::unique_ptr<THorBasis> entry) override;
  int Execute() override;
  void MakeNowHoroscope() override;
  QWidget* Widget() override { return this; }

  // IEntryForm: the posted requests of the validators.
  void InputHelp(int number) override { EnterInputHelp(number); }
  void PlaceListMessage(bool userPlace) override;
  void ClearFields() override;
  void GrafikButton(bool enabled) override;

  void btGrafikClick();
  void btSpeichernClick();
  void btCancelClick();
  void btKuendigClick();
  void btDALVOSClick();

  // Input helps.
  void EnterInputHelp(int n);
  QWidget* AddHelpControl(int kind, int role, int left, bool bold, const std::string& fontName,
                          const std::string& text, int height, int width, int top);
  void CoverEditWithPanel(QWidget* edit);
  void OnOkModalStateClick();
  void OnCancelModalStateClick();
  void OnModalStateCtrlClick(QWidget* control);
  // Adds a zone to the user zone list "zonen.dtx" and gives it to the entry
  // horoscope's time; false when the list could not be written.
  bool StoreNewZone(const std::string& name, double offset);

  // The place field's keys: arrow up and down step through the atlas,
  // Delete removes the shown user place while the place list is open.
  bool edOrtKeyDown(int key);

  // Layout by rows (the field column: the controls left of the right edge
  // of the frame).
  void HideRow(QWidget* control);
  void ShiftRow(QWidget* control, int d);
  void SwapRows(QWidget* a, QWidget* b);
  static void SwapTops(QWidget* a, QWidget* b);

  int Kind() const { return Kind_; }
  int CurrentInputHelp() const { return InputHelp_; }
  CValidateSupport* Support() const { return Support_; }
  const THintControls& HintControls() const { return HintControls_; }
  // The last edit of the open input help; null when none.
  QLineEdit* HelpEdit() const;
  // The help control with a text; null when none.
  QWidget* HelpControl(const QString& text) const;

  QFrame* Bevel1;
  QLabel* stVorname;
  QLabel* stNachname;
  QLabel* stDatum;
  QLabel* stZeit;
  QLabel* stHaussyst;
  QLabel* stOrt;
  QLabel* Label7;
  QLabel* stLand;
  QLabel* stZeitzone;
  QLabel* Label10;
  QLabel* ZonenDelta;
  QLabel* stKorrektur;
  QFrame* bvOrt;
  QPushButton* btGrafik;
  QPushButton* btSpeichern;
  QPushButton* btCancel;
  QPushButton* btHelp;
  QComboBox* cbName;
  QLineEdit* edVorname;
  QLineEdit* edNachname;
  TDateEdit97* edDatum;
  QLineEdit* edAnzahl;
  QLineEdit* edZeit;
  QComboBox* cbHaussystem;
  QLineEdit* edOrt;
  TSpinButton* sbOrt;
  QLineEdit* edLaenge;
  QLineEdit* edBreite;
  QComboBox* cbLand;
  QLineEdit* edGroesse;
  QComboBox* edZeitzone;
  QComboBox* cbZeitzone2;
  QLineEdit* edQuelle;
  QCheckBox* ckEgm;
  QFrame* pnRadio;
  QCheckBox* ckEgm2;
  QFrame* pnButton;
  QPushButton* btDALVOS;
  QPushButton* btKuendig;
  QGroupBox* Eingabehilfe;
  QLabel* Label12;

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

private:
  void BuildControls();
  // SetupForKind; with an entry, that horoscope is the entry as it stands.
  void Setup(THorBasis* base, int kind, std::unique_ptr<THorBasis> entry);
  void OnHint(CValidBasis& validator);
  void OnHelpItemClick(QWidget* item);
  // Stores every field and hands the horoscope over with the result.
  void Confirm(int result);
  // A new place without co-ordinates of its own: says so and focuses the
  // first co-ordinate still missing.
  void AskForNewPlaceCoordinates();
  // A clock time that the atlas's zone makes skipped or doubled: the user
  // chooses the reading; false keeps the dialog open on the time.
  bool SettleClockTime();
  // Where the atlas chooses the zone, the field takes the zone in force at
  // the date, time and place as they now stand.
  void FollowAtlasZone();
  // The date, time or place differ from those the entry started with, or it
  // started from no horoscope at all.
  bool MomentOrPlaceNew() const;
  void PostNextControl();
  void FocusAndPostNext(QWidget* control);
  bool KeyDown(QKeyEvent* event);
  // The kind's own rows and validators.
  void SetupKind(int kind);
  void Names(int variant);
  void Place(int variant);
  void LinkBirthData();
  void ClockButtonLayout();
  CValidBasis* Validator(QWidget* control) const;
  void LoadTimeAndDate();
  QRect FieldColumnRect() const;
  bool InFieldColumn(QWidget* w) const;

  CValidateSupport* Support_ = nullptr;
  THintControls HintControls_;
  int InputHelp_ = 0;
  int MinHintRows_ = 6;
  int Kind_ = -1;
  bool AppFilter_ = false;
  struct TSetupState {
    bool FromBase = false;
    int32_t DateCode = 0;
    double LocalHour = 0;
    double Longitude = 0;
    double Latitude = 0;
  } SetupState_;
};
