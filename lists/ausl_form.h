#pragma once
// "Auslösungen": the one event-list window, a page per list kind, each with
// its tool panel and its list of markup lines drawn at measured tab stops.
// The lists are computed by the engine (lists/event_engine.h) step by step
// while the window stays responsive.

#include "data/ui/event_list_window.h"
#include "lists/event_engine.h"

#include <QAbstractListModel>
#include <QMdiSubWindow>
#include <QPointer>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QKeyEvent;
class QListView;
class QTabWidget;
class QToolButton;
class QWidget;
class THotKeys;
class TdlgTransitParameter;

// The items of a list box: the lines shown, replaced one by one.
class TEventListModel : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Shows the first count lines of the list, replacing only changed items.
  void Refill(TStringList& lines, int count);
  void Clear();
  const std::vector<std::string>& Items() const { return Items_; }

private:
  std::vector<std::string> Items_;
};

class TAuslForm : public QMdiSubWindow, public IEventListWindow {
  Q_OBJECT
public:
  TAuslForm();
  ~TAuslForm() override;

  // The window while it exists.
  static TAuslForm* Instance();

  // IChildWindow / IEventListWindow.
  QMdiSubWindow* MdiWindow() override { return this; }
  uint8_t ListType() const override { return Engine.ListType; }
  THorBasis* Horoscope() override { return Engine.Radix.get(); }
  void SetHoroskop(std::unique_ptr<THorBasis> horoscope) override;
  void SetPageRequest(bool on) override { PageRequest_ = on; }
  int CurrentPage() const override;
  void ShowPage(int page) override;
  void TabbedNotebook1Change(int page, bool& allowChange) override;
  void ApplyPlanetMenu() override;
  void FontCommand() override { sbFontClick(); }

  void sbOptionenClick();
  void sbAspOrbClick(int page);
  // The rhythm page's buttons: the rhythm's aspect orbs, and the charts'
  // first point selection, which the rhythm list follows.
  void sbAspOrb3Click();
  void sbPlanetenClick();
  void sbStopClick();
  void sbFontClick();
  void EscapePressed();
  void NextPage(int delta);
  // Two columns while the page's column button is down, one otherwise.
  void sbSpalte5Click(QToolButton* sender);
  // Printing and the exports of the current list (lists/list_output.cpp).
  void sbDruckClick();
  void sbSaveAs5Click();
  void sbWord6Click();
  void sbSaveAsClick();
  // The calendar list saved by the extension of the name: a horoscope or
  // AAF file, a CSV table, a plot file, an RTF document or a picture.
  void SaveCalendarAs(const std::string& fileName);
  // The current list as a picture; false when it could not be written.
  bool SaveListPicture(const std::string& fileName);
  // Writes the shown lines of the current list as an RTF document with the
  // title; false when the document was not made.
  bool WriteListRtf(const std::string& fileName);
  // The whole calendar list as an RTF document.
  void WriteCalendarRtf(const std::string& fileName);
  // Measures the current list and refills its list box.
  void scrlAusloesungResize();
  void LayoutList();

  TEventListEngine Engine;
  QTabWidget* TabbedNotebook1 = nullptr;
  QListView* CurrentListBox = nullptr;
  QToolButton* CurrentStopButton = nullptr;
  int ListWidth = 0, LineHeight = 0, LinesShown = 0;

  // The list box and model of a list type; null for a type without a page.
  QListView* ListBox(int type) const;
  TEventListModel* Model(int type) const;
  // The page index of a type; -1 when the window has no page for it.
  static int PageOfType(int type);
  static int TypeOfPage(int page);
  static int HelpContextOfType(int type);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  struct TPage {
    int Type = 0;
    QWidget* Widget = nullptr;
    QListView* List = nullptr;
    TEventListModel* Model = nullptr;
    QToolButton* Stop = nullptr;
    QToolButton* Columns = nullptr;
  };
  void BuildPage(int type, const QString& caption);
  void InitListPeriod(int type, int kind);
  void ShowList(int type);
  void OptionsRequested();
  void ApplyCaption();
  // Moves the focus to the current list box for the paging keys; true when
  // the key was taken.
  bool FormKeyDown(QKeyEvent& event);
  void KeepSelectionInView(QListView* box);
  void ApplyColumns(QListView* box, bool two);

  std::vector<TPage> Pages_;
  THotKeys* HotKeys_ = nullptr;
  bool PageRequest_ = false;
  bool OptionsPending_ = false;
};

// The canvas font of a list box's font.
struct TCanvasFont;
TCanvasFont ListCanvasFont(const QWidget& w);

// Registers the window's factory and the list titles with the main window.
void InstallEventListWindow();
