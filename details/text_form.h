#pragma once
// The details window: the tables of one horoscope on the pages of a
// notebook, with its data fields and notes. The main window keeps at most one.

#include "core/ui/ext_basis.h"
#include "data/ui/detail_windows.h"
#include "data/ui/left_out_points.h"
#include "data/ui/undefined_houses.h"
#include "details/detail_lines.h"

#include <QMdiSubWindow>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolButton;
class TColumnView;
class TElementPage;
class TTraditionPage;
class TScrollKeyTarget;
class QTimer;
class TNotesSplitter;
class TLineListView;
class CHorDatei;
class TEditForm;
class TFixsternListe;

enum : int {
  dpDaten = 0,
  dpNotizen = 1,
  dpAstro = 2,
  dpAspekte = 3,
  dpHalbsummen = 4,
  dpElemente = 5,
  dpTraditional = 6,
  dpSensitive = 7,
  dpAspektliste = 8,
  dpFixsterne = 9,
  dpGesamtliste = 10,
  kDetailPageCount = 11,
  // Built with the others but taken out of the notebook when the window is
  // first shown: nothing computes its list yet.
  dpTickliste = 11,
};

// The option dialogs that other parts of the program provide; each returns
// true on OK. Unset, a page's options command does nothing.
struct TDetailDialogHooks {
  std::function<bool(QWidget* owner)> PlanetSelection;
  std::function<bool(QWidget* owner, int aspectGroup)> AspectOrbs;
  std::function<bool(QWidget* owner)> SensitivePoints;
  std::function<bool(QWidget* owner)> FixedStars;
  // The RTF file name; unset, the main window's save dialog asks.
  std::function<bool(QWidget* owner, std::string& fileName)> SaveRtfFileName;
};
TDetailDialogHooks& DetailDialogHooks();

class TTextForm : public QMdiSubWindow, public IDetailsWindow, public IDefaultPlacement {
public:
  explicit TTextForm(QWidget* parent = nullptr);
  ~TTextForm() override;

  // IDetailsWindow
  QMdiSubWindow* MdiWindow() override { return this; }
  THorBasis* Horoscope() override { return Horoscope_.get(); }
  void SetHoroskop(std::unique_ptr<THorBasis> horoscope) override;
  void ShowPage(int page) override;
  void ApplyPlanetSelection() override;
  void GotoGesamtlistePosition(double dial, double longitude) override;
  void RefreshAspectPages() override;
  void RefreshViews() override;
  void ClearNotes() override;
  void SetNotes(const std::string& text) override;
  void SetNotesModified(bool modified) override;
  std::string NotesText() const override;
  bool IsNotesModified() const override;
  std::vector<std::string> GetHeaderLines() const override;
  // "Notizen &bearbeiten", in the main menu while the notes page shows.
  QMenu* WindowMenu() override { return menBearbeiten_; }

  // IDefaultPlacement
  void SetDefaultPlacement(const QRect&) override { SetDefaultBounds(); }

  int CurrentPage() const;
  void NextPage(int step);
  // Rebuilds the page that shows.
  void RebuildPage();
  void SetDefaultBounds();
  // Whether the notes memo may be edited (the file window has the horoscope's file open).
  bool NotesEditable() const;

  // The widgets of the pages, for the tests and the picture export.
  QTabWidget* Notebook() const { return Tabs_; }
  QLineEdit* DataEdit(int n) const { return Edits_[static_cast<size_t>(n)]; }  // 0 surname, 1 first, 2 source, 3.. codes
  QLabel* KindLabel() const { return stVarHorArt_; }
  QPlainTextEdit* NotesMemo() const { return Notiz_; }
  QPlainTextEdit* HeaderMemo() const { return Header_; }
  TNotesSplitter* NotesSplitter() const { return Split_; }
  TLineListView* ListPage(int page) const;
  TColumnView* ColumnPage(int page) const;
  TElementPage* ElementPage() const { return Elemente_; }
  TTraditionPage* TraditionPage() const { return Tradition_; }
  // Prints the page shown through a print job; page "Daten" starts none.
  void PrintPage();
  // "Astr.Details" as an RTF document under a name the user chooses.
  void SaveAstroDetailsRtf();
  void WriteAstroDetailsRtf(const std::string& fileName);
  // The control whose font the page's "Font" command edits (the header memo
  // on the notes page while it has the focus); none on "Daten".
  QWidget* PageFontControl(int page) const;
  // "Font": the font dialog for the page's control; the page is laid out again.
  void FontCommand();
  // The option commands of the pages.
  void ShowPageOptions();
  void SetAspectStaircase(bool on);
  // The popup menus: page 3's view options, page 7's order, the notes' edit
  // commands; the items checked and enabled as things stand.
  void FillAspectMenu(QMenu& menu);
  void FillSensitiveMenu(QMenu& menu);
  void FillNotesMenu(QMenu& menu);
  void SetSensitivePointSort(int sort);
  void SetNotesWordWrap(bool on);
  // 1 "Positionen", 2 "Ist-Orben", 3 "Orben": inverted, page 3 rebuilt, the pair window told.
  void ToggleAspectOption(int which);
  // Ctrl+Z: the heliocentric switch.
  void HeliocentricCommand();
  // The heliocentric mark on the tool rows of pages 1 to 5: the kind's name
  // while the horoscope is heliocentric, else empty.
  void ShowHeliocentricMark();
  QLabel* HeliocentricMark(int page) const { return page >= 1 && page <= 5 ? stHelioz_[static_cast<size_t>(page - 1)] : nullptr; }
  void SetAspectPlaceSort(int sort);
  // Page 8's order: "Sortieren nach &Planet", "&Aspekt", "&Grad", the current one checked.
  void FillAspectPlaceMenu(QMenu& menu);
  // The page's tool panel (none for "Daten"); the main window lays it out.
  QWidget* ToolPanel(int page) const { return page >= 0 && page <= dpTickliste ? ToolPanels_[static_cast<size_t>(page)] : nullptr; }
  // Alt+F2 and Alt+1: the planet selection and the aspect orbs.
  void PlanetSelectionCommand();
  void AspectOrbCommand();
  // The invisible widget that takes the scrolling keys of pages 3, 4, 5, 6
  // and 8; it gets the focus when the window is active on one of them or a
  // paint box is clicked.
  QWidget* ScrollKeyTarget() const;
  void FocusScrollTarget();
  // Scrolls the page that shows by one key; false for a key or page that
  // does not scroll this way.
  bool ScrollKey(int key);

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void BuildControls();
  void ActivationChanged(bool active);
  QMetaObject::Connection StateConnection_;
  // The page with its tool panel above, which the main window lays out.
  QWidget* PageWithTools(int page, QWidget* content);
  void PageChanged(int page);
  // The builder of the page; without a horoscope it is not called.
  void FillPage(int page);
  void FillDaten();
  void EditChanged(int field);
  void NotizChanged();
  // Shows a letter typed into the note that the file cannot hold as the
  // file keeps it, and says so.
  void KeepTypedNoteAsStored();
  // Tab stops of the header memo in pixels from the header-line entries.
  void SetHeaderTabs();
  void UpdateNotesEditable();
  // Writes modified notes into the record the horoscope came from, when the
  // file window has that file open.
  void StoreOwnNotes();
  TEditForm* FileWindow() const;
  // The file window's file when it holds the record the horoscope came
  // from; null otherwise.
  CHorDatei* OwnFile() const;
  bool FileWindowHasOwnFile() const;

  void BuildAstroDetails();
  void ShowAspects();
  void BuildAspectPlaces();
  void ShowHalfSums();
  void BuildSensitivePoints();
  void BuildFixedStars();
  void BuildTotalList();
  void BuildTickList();
  // Keeps the fonts of the pages (and the header's height) across runs.
  void AttachStateKeepers();
  void ReleaseStateKeepers();
  bool LoadStars(TFixsternListe& stars);

  std::unique_ptr<THorBasis> Horoscope_;
  // The house systems this window has said have no cusps where its
  // horoscopes stand.
  TUndefinedHousesNotice UndefinedHouses_;
  // What the window has said of the points it leaves out of its horoscope.
  TLeftOutPointsNotice LeftOutSaid_;
  QTabWidget* Tabs_ = nullptr;
  std::array<QLineEdit*, 9> Edits_{};
  QLabel* stVarHorArt_ = nullptr;
  QLabel* stOrt_ = nullptr;
  QLabel* stGeoPos_ = nullptr;
  QLabel* stVarOrt_ = nullptr;
  QLabel* stVarGeoPos_ = nullptr;
  TNotesSplitter* Split_ = nullptr;
  QPlainTextEdit* Header_ = nullptr;
  QPlainTextEdit* Notiz_ = nullptr;
  std::array<QWidget*, kDetailPageCount + 1> Views_{};
  QMenu* menBearbeiten_ = nullptr;
  bool Shown_ = false;
  bool TickTwoColumns_ = false;
  bool PageLoaded_ = false;
  bool WriteBack_ = false;
  bool Filling_ = false;
  int NotesLength_ = 0;
  // Runs from the last keystroke in the notes memo: typed notes are stored
  // when the typing pauses.
  QTimer* NotesPause_ = nullptr;
  bool StarErrorShown_ = false;
  TElementPage* Elemente_ = nullptr;
  TTraditionPage* Tradition_ = nullptr;
  TScrollKeyTarget* Dummy_ = nullptr;
  std::array<QLabel*, 5> stHelioz_{};
  std::array<QWidget*, kDetailPageCount + 1> ToolPanels_{};
  QToolButton* sbListe_ = nullptr;
  QToolButton* sbTreppe_ = nullptr;
  QToolButton* sbSpalte10_ = nullptr;
  QToolButton* sbSort10_ = nullptr;
};

// Makes TTextForm the details window of the main window.
void InstallDetailsWindow();
