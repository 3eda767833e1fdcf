#pragma once
// The horoscope-file window: one owner-drawn entry per record of the open
// horoscope file in four views, the current entry as the horoscope that
// charts and details take, marks for copying, moving, deleting, printing and
// searching, sorting and the file search.
//
// The list is a QListView over a model that holds nothing but the number of
// records; its delegate draws each entry from the file through the markup
// renderer. Painting only reads: loading the current entry, storing the
// details window's notes and handing the horoscope on happen when the
// current row changes.

#include "core/canvas.h"
#include "core/ui/ext_basis.h"
#include "data/hor_file.h"
#include "data/ui/file_window.h"

#include <QAbstractListModel>
#include <QMdiSubWindow>
#include <QStyledItemDelegate>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QListView;
class QMenu;
class QMenuBar;
class QToolButton;
class THotKeys;
class IDetailsWindow;
class TEditForm;

// Column kinds of an entry.
enum : uint8_t {
  ckNumber = 1,
  ckName = 2,
  ckMark = 3,
  ckDate = 4,
  ckTime = 5,
  ckZone = 6,
  ckPlace = 7,
  ckNote = 8,
  ckKindTitle = 9,
  ckLongitude = 10,
  ckLatitude = 11,
  ckSourceLabel = 12,
  ckSource = 13,
  ckIndexLabel1 = 14,  // ..19
  ckIndexCode1 = 20,   // ..25
  ckTimeOrKind = 26,
};

// The views of the list.
enum : int { fvNamesText = 0, fvNamesTextSource = 1, fvNameList = 2, fvNamesKind = 3 };

// How a column's content is drawn.
enum class TCellDraw : uint8_t { Plain, Markup, Field1, Field2 };

struct TFileColumn {
  int X = 0;
  int Width = 0;
  int Y = 0;
  uint8_t Kind = 0;
  bool Bold = false;
};

// What a column shows for a record (empty text: nothing to draw).
struct TCellContent {
  std::string Text;
  TCellDraw Draw = TCellDraw::Plain;
};
TCellContent FileColumnContent(uint8_t kind, THorBasis& horoscope, int number, bool marked);

class TFileListModel : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : Count_; }
  QVariant data(const QModelIndex& index, int role) const override;
  int Count() const { return Count_; }
  void SetCount(int count);

private:
  int Count_ = 0;
};

class TFileItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  TFileItemDelegate(TEditForm& form, QObject* parent) : QStyledItemDelegate(parent), Form_(form) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  TEditForm& Form_;
};

class TEditForm : public QMdiSubWindow, public IFileWindow, public IHorFileWindow, public IDefaultPlacement {
  Q_OBJECT
public:
  static constexpr int kMaxSortRecords = 10000;

  // Adds itself to the area and shows itself.
  explicit TEditForm(QMdiArea& area);
  ~TEditForm() override;

  // --- IFileWindow ---
  QMdiSubWindow* MdiWindow() override { return this; }
  void Open(const std::string& fileName) override;
  void SetDatei(std::unique_ptr<CHorDatei> file) override;
  CHorDatei* Datei() override { return File_.get(); }
  int GetItemIndex() const override;
  void SetItemIndex(int index) override;
  void ResetCurrent() override;
  void MakeUntitled() override;
  void FormCloseQuery(bool& canClose) override;

  // --- IHorFileWindow ---
  void AddEntry(int position) override;
  void RepaintEntry(int position) override;
  void RepaintList() override;
  void UnsavedChanged() override;

  // --- for the details window and the files ---
  void SetCurrentNames(const std::string& first, const std::string& surname);
  void SetCurrentSource(const std::string& text);
  void SetCurrentIndexCode(const std::string& text, int n);
  // The same for record n, which the details window's horoscope came from
  // and which need not be the current entry.
  void SetRecordNames(int n, const std::string& first, const std::string& surname);
  void SetRecordSource(int n, const std::string& text);
  void SetRecordIndexCode(int n, const std::string& text, int i);
  void SyncList(int i);
  void RefreshList();
  // The default place in the main window's free area.
  void PlaceWindow();
  // --- IDefaultPlacement: a window with no stored place takes its own ---
  void SetDefaultPlacement(const QRect&) override { PlaceWindow(); }

  // --- commands ---
  void SetView(int view);
  int View() const { return View_; }
  void Mark();
  void MarkDialog();
  void Verschieben();
  void Sortieren();
  // Deletes (false) or copies into a file (true) the marked entries or the current one.
  void InDatei(bool toFile, const std::string& target = {});
  void Print();
  // The search dialog on its page (0 "Textsuche", 1 "Astro-Suche") and the search.
  void Recherche(int page);
  void ToggleDiscreet();
  void ToggleTools();
  void FontCommand();
  // The window became the active child.
  void FormActivate();

  // --- what the list and the tests see ---
  QListView* List() const { return List_; }
  QMenu* FileMenu() const { return Menu_; }
  QMenu* ViewMenu() const { return Popup_; }
  QFrame* ToolPanel() const { return ToolPanel_; }
  THotKeys* HotKeys() const { return HotKeys_; }
  const std::vector<TFileColumn>& Columns() const { return Columns_; }
  int ItemHeight() const { return ItemHeight_; }
  int CurrentEntry() const { return Current_; }
  THorBasis* CachedHoroscope() const { return Cached_.get(); }
  const TCanvasFont& ListFont() const { return ListFont_; }
  // Draws entry n into the rectangle.
  void DrawItem(QPainter& painter, const QRect& rect, int n, bool selected);
  // The hidden memo of the text search: the notes of record n.
  std::string LoadNotesText(CHorDatei& file, int n);

protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void BuildControls();
  void BuildMenus();
  void RegisterHotKeys();
  void UpdateCaption();
  void OnCurrentRowChanged(int n);
  IDetailsWindow* Details() const;
  // Stores the details window's edited notes into the current entry.
  void StoreDetailsNotes();
  void RedrawCurrentIfShows(uint8_t kind);
  // The cached horoscope when record n is the current entry.
  THorBasis* CachedOf(int n) const;
  void ClearCached();
  void SelectRow(int n);
  void SetFile(std::unique_ptr<CHorDatei> file);
  int QuerySaveChanges();
  void ResizeList();
  // Closes the file (its unsaved changes go as the close question left
  // them) and keeps what the next start reopens; the details window goes
  // with it.
  void LetGoOfFile();

  bool Closing_ = false;
  bool FileLetGo_ = false;
  bool Refreshing_ = false;
  std::vector<TFileColumn> Columns_;
  int View_ = 0;
  int Current_ = -1;
  std::unique_ptr<THorBasis> Cached_;
  std::unique_ptr<CHorDatei> File_;
  int ItemHeight_ = 20;
  int ToolHeight_ = 33;
  TCanvasFont ListFont_;

  QWidget* Content_ = nullptr;
  QMenuBar* MenuBar_ = nullptr;
  QMenu* Menu_ = nullptr;
  QMenu* Popup_ = nullptr;
  QAction* Werkzeuge_ = nullptr;
  QAction* ViewActions_[4] = {};
  QFrame* ToolPanel_ = nullptr;
  QListView* List_ = nullptr;
  TFileListModel* Model_ = nullptr;
  THotKeys* HotKeys_ = nullptr;
};

// Registers the file window and the save dialog with the main window
// (where no other is registered yet).
void InstallFileWindow();
