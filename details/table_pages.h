#pragma once
// Pages "Elemente" and "Traditional" of the details window: the element
// tables laid out one below the other, and the dignity table, each in a
// scroll box; both can be laid out on a printer canvas and printed.

#include "core/string_lists.h"
#include "core/tab_list.h"
#include "details/element_table.h"
#include "details/tradition_table.h"

#include <QScrollArea>

#include <array>
#include <memory>

class TCanvas;
class THorBasis;
class TPrintServer;

class TElementPage : public QScrollArea {
public:
  explicit TElementPage(QWidget* parent = nullptr);
  void SetHoroskop(THorBasis* h) { H_ = h; }
  // Lays the page out on the screen.
  void Build();
  // Lays it out on another canvas (sets the print-layout flag: the screen
  // does not paint until the flag is cleared).
  void BuildElements(TCanvas& canvas, bool printing);
  void ClearPrintLayout() { PrintLayout_ = false; }
  // Prints the shown tables in the order 4, 5, 1, 2, 3 and lays the page
  // out on the screen again.
  void Print(TPrintServer& job);

  // Lines of table 1..5 and the tab list each uses.
  TStringList& TableLines(int table) { return Tables_[static_cast<size_t>(table)]; }
  const TTabListe& TableTabs(int table) const;
  TTabListe& BlockTabs(int list) { return Tabs_[static_cast<size_t>(list)]; }
  // The line store: the lines in drawing order.
  TMegaStringList& Store() { return Store_; }
  int RowHeight() const { return RowHeight_; }
  int PageWidth() const { return PageWidth_; }
  QWidget* PaintBox() const { return Box_; }
  TElem& Elem() { return Elem_; }

private:
  friend class TElementBox;
  void Paint(TCanvas& canvas);

  THorBasis* H_ = nullptr;
  QWidget* Box_ = nullptr;
  TElem Elem_;
  std::array<TStringList, 6> Tables_;
  std::array<TTabListe, 6> Tabs_;
  TMegaStringList Store_;
  int RowHeight_ = 0;
  int PageWidth_ = 0;
  bool PrintLayout_ = false;
};

class TTraditionPage : public QScrollArea {
public:
  explicit TTraditionPage(QWidget* parent = nullptr);
  void SetHoroskop(THorBasis* h);
  // Lays the page out on the screen (the table is rebuilt).
  void ShowTradition();
  void Print(TPrintServer& job);
  TTradition& Table() { return Table_; }
  QWidget* PaintBox() const { return Box_; }

private:
  friend class TTraditionBox;
  THorBasis* H_ = nullptr;
  QWidget* Box_ = nullptr;
  TTradition Table_;
  std::unique_ptr<TCanvas> Measure_;
  bool PrintLayout_ = false;
};
