// The chart window's tool bars, its menus and the commands behind them:
// derived charts and pairs, house systems, comparison cusps, equal houses,
// directions, display switches and the chart functions.
#include "chart/graf_form.h"

#include "calc/astro/house_systems.h"
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/kinds/derived.h"
#include "calc/kinds/kind_factory.h"
#include "chart/chart_small_dialogs.h"
#include "chart/tool_icons.h"
#include "core/exceptions.h"
#include "core/format.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/settings_display.h"
#include "data/hor_file.h"
#include "core/dialogs.h"
#include "data/ui/file_window.h"
#include "data/ui/settings_dialogs.h"
#include "formula/formula_entry.h"
#include "formula/formula_host.h"
#include "formula/position_columns.h"

#include <QAction>
#include <QKeyEvent>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QMdiArea>
#include <QMenu>
#include <QToolButton>

#include <array>
#include <cmath>
#include <string_view>

namespace {

// Returns a pointer into the display state of the settings object, so a write through it changes
// those settings and not a copy. It is null when there are no settings or they hold no display
// state, and the callers test for that.
TDisplaySettings* ChartDisplay()
{
  CParameter* settings = Parameter();
  TDisplayState* state = settings ? DisplayStateOf(*settings) : nullptr;
  return state ? &state->Display : nullptr;
}

// Name is the button's object name and the key of its icon, Hint is UTF-8 text, and Kind is the
// number given to CreateHoroscope. The button keeps Kind negated in its "Tag" property.
struct TDerivedButton {
  const char* Name;
  const char* Hint;
  int Kind;
};
// The order here is the order of the buttons in the grid. UpdateToolButtons and DerivedButton walk
// the same table, so a new row also gets its check mark and its lookup by kind.
constexpr std::array<TDerivedButton, 8> kDerivedButtons = {{
    {"sbTransit", "Transit", 10},
    {"sbSekundaer", "Sekundär", 6},
    {"sbSolar", "Solar", 1},
    {"sbLunar", "Lunar", 2},
    {"sbSonnenbogen", "Sonnenb.", 5},
    {"sbGraddir", "Grad-Dir", 9},
    {"sbPrimaer", "Primär", 7},
    {"sbTransitSolar", "Transit", 32},
}};

// The house menu makes a separator from a null Caption; it does not look at System for that.
// Otherwise System is the number handed to SetHouseSystem, and the menu action carries it negated
// as its data.
struct THouseItem {
  const char* Caption;
  int System;
};
// 0 stands for a separator.
constexpr std::array<THouseItem, 19> kHouseItems = {{
    {"&Placidus", 1},     {"&GOH", 2},           {"&Regiomontanus", 5}, {"&Campanus", 11},
    {"&Topozentrisch", 12}, {"Porph&yr", 23},    {"&ohne Häuser", 17},  {"&Zodiakal", 3},
    {"&Erdhäuser", 15},   {nullptr, 0},          {"&AC-Häuser", 6},     {"M&C-Häuser", 7},
    {"&Sonnen-Häuser", 8}, {"&Mond-Häuser", 9},  {"&Knoten-Häuser", 10}, {nullptr, 0},
    {"AC-&Vehlow", 20},   {"So-Vehlo&w", 21},    {"E&qual-Def.", 19},
}};
// The loop that builds this menu has no test for a null caption, so unlike the table above this
// one cannot hold separators. System 17 is the entry that switches the comparison off.
constexpr std::array<THouseItem, 7> kComparisonItems = {{
    {"&ohne Häuser", 17}, {"&Placidus", 1}, {"&GOH", 2}, {"&Regiomontanus", 5},
    {"&Campanus", 11}, {"&Topozentrisch", 12}, {"Porph&yr", 23},
}};

// The number in brackets is data: cbIndischChange reads it back out of the item's text. A changed
// caption must keep one pair of brackets with the number between them, or the division falls back
// to 1.
constexpr std::array<const char*, 16> kIndianItems = {
    "Rasi (1)",        "Navamsha (9)",     "Drekana (3)",       "Dvadadamsha (12)",
    "Hora (2)",        "Trimshamshas (5)", "Saptamsha (7)",     "Turyamsha (4)",
    "Dashamsha (10)",  "Shodashamsha (16)", "Vimshamsha (20)",  "Siddhamsha (24)",
    "Saptavimshamsha (27)", "Svavedamsha (40)", "Akshvedamasha (45)", "Shashtiamsha (60)",
};

struct TFunctionItem {
  const char* Name;
  const char* Caption;
};
// The index in this table is the function number: the menu passes it to ChooseFunction, and
// menFunktion1Click compares it with the Function setting. Rows must therefore stay in step with
// the cases of that switch.
constexpr std::array<TFunctionItem, 6> kFunctionItems = {{
    {"menKeineFunktionF", "&keine Funktion"},
    {"menAspekteF", "&Aspekte"},
    {"menHalbsummeF", "Halbsummen-Baum"},
    {"menPunktAspektF", "&Punkt-Aspekt"},
    {"menDominantenVerkettungF", "&Dominanten-Verkettung"},
    {"menHausDrehungF", "Haus-D&rehung"},
}};

// The layout number the window draws next: Klassik and Aspekt follow the function.
void SetLayoutForFunction(bool withFunction)
{
  // Only layouts 1 and 2 are exchanged. Another layout, such as the 4 that HarmonicClick sets,
  // stays when a function is switched on or off.
  TDisplaySettings* display = ChartDisplay();
  if (!display) return;
  if (withFunction && display->Layout == 1) display->Layout = 2;
  if (!withFunction && display->Layout == 2) display->Layout = 1;
}

// Sets bit 64 and sees to it that at least one of the bits 1, 2 and 8 is on, taking 8 when none
// is. Flags of 4 become 68 and then 76, while flags of 2 become 66 and stay so.
void SetAspectFlags()
{
  TDisplaySettings* display = ChartDisplay();
  if (!display) return;
  display->AspectFlags |= 64;
  if (!(display->AspectFlags & (1 | 2 | 8))) display->AspectFlags |= 8;
}

// Buttons per row of the tool bar.
constexpr int kToolColumns = 9;

}  // namespace

// Both bars become children of pnPositionen_, which must exist by now, and share its visibility.
// The second bar starts hidden; Werkzeuge1Click shows it only for a square chart.
void TGrafForm::BuildToolBars()
{
  pnToolGrafik_ = new QWidget(pnPositionen_);
  pnToolGrafik_->setObjectName("pnToolGrafik");
  auto* grid = new QGridLayout(pnToolGrafik_);
  grid->setContentsMargins(1, 1, 1, 1);
  grid->setSpacing(1);
  int index = 0;
  // Makes one button of the main bar and gives it the next free grid cell. The hint serves as text
  // and tool tip alike; buttons with a long hint get a shorter text afterwards and keep the long
  // tool tip.
  auto add = [&](const char* name, const QString& hint, bool checkable) {
    auto* b = new QToolButton(pnToolGrafik_);
    b->setObjectName(name);
    b->setText(hint);
    b->setToolTip(hint);
    b->setIcon(ChartToolIcon(name));
    b->setIconSize(QSize(kToolIconSize, kToolIconSize));
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    // The hidden transit to the solar return is reached by its key only.
    if (std::string_view(name) != "sbTransitSolar") {
      // Cells fill row by row, nine to a row. Seven derived-chart buttons take columns 0 to 6,
      // sbDruck and sbVollbild columns 7 and 8, and sbWord with index 9 starts row 1 at column 0.
      grid->addWidget(b, index / kToolColumns, index % kToolColumns);
      ++index;
    }
    return b;
  };
  for (const TDerivedButton& d : kDerivedButtons) {
    QToolButton* b = add(d.Name, QString::fromUtf8(d.Hint), true);
    // The handlers turn the sign back: kind 10 is stored as -10, and sbHor2Click makes 10 of it
    // again.
    b->setProperty("Tag", -d.Kind);
    // The hidden button still has a use: its checked state remembers whether the chart is on, and
    // ToggleDerivedButton flips it and calls sbHor2Click itself. That is why no click is connected
    // for it.
    if (d.Kind == 32) b->setVisible(false);
    // The double click on this button is caught in eventFilter.
    if (d.Kind == 1) b->installEventFilter(this);
    if (d.Kind == 10)
      connect(b, &QToolButton::clicked, this, [this, b] { sbHor2Click(b); });
    else if (d.Kind != 32)
      connect(b, &QToolButton::clicked, this, [this, b] { sbHor2Click(b); });
  }
  connect(add("sbDruck", "Druck", false), &QToolButton::clicked, this, [this] { sbDruckClick(); });
  connect(add("sbVollbild", "Vollbild", true), &QToolButton::clicked, this, [this] { menVollbildClick(); });
  connect(add("sbWord", "Rtf-Direkt-Export", false), &QToolButton::clicked, this, [this] { sbWordClick(); });
  connect(add("sbAspekte", "Aspekte", true), &QToolButton::clicked, this, [this] { FktMethAspekteClick(); });
  QToolButton* aspOrb = add("sbAspOrb", "Aspektorben", false);
  // The button passes itself as the sender, since ctrlMethodeChange serves several controls and
  // has to know which one it was.
  connect(aspOrb, &QToolButton::clicked, this, [this, aspOrb] { ctrlMethodeChange(aspOrb); });
  connect(add("sbPlaneten", "Planeten", false), &QToolButton::clicked, this, [this] { Planetenauswahl1Click(); });
  QToolButton* neben = add("sbNeben", "Paar-Darstellung nebeneinander", true);
  QToolButton* doppel = add("sbDoppel", "Paar-Darstellung ineinander", true);
  connect(neben, &QToolButton::clicked, this, [this, neben] { sbDoppelClick(neben); });
  connect(doppel, &QToolButton::clicked, this, [this, doppel] { sbDoppelClick(doppel); });
  neben->setText("Neben");
  doppel->setText("Ineinander");
  QToolButton* tausch = add("sbTausch", "Horoskope vertauschen", false);
  tausch->setText("Tausch");
  connect(tausch, &QToolButton::clicked, this, [this] { sbTauschClick(); });
  QToolButton* help = add("sbHelp", "Hilfe", false);
  help->setProperty("Tag", -1000);
  connect(help, &QToolButton::clicked, this, [this] { HelpButtonClick(); });
  // These lookups run before the second bar exists. They work because ToolButton searches the main
  // bar first and finds both buttons there.
  ToolButton("sbWord")->setText("Rtf");
  ToolButton("sbAspOrb")->setText("Orben");

  pnToolGrafikIndisch_ = new QWidget(pnPositionen_);
  pnToolGrafikIndisch_->setObjectName("pnToolGrafikIndisch");
  auto* row = new QGridLayout(pnToolGrafikIndisch_);
  row->setContentsMargins(1, 1, 1, 1);
  auto* druck1 = new QToolButton(pnToolGrafikIndisch_);
  druck1->setObjectName("sbDruck1");
  druck1->setText("Druck");
  druck1->setToolTip("Druck");
  connect(druck1, &QToolButton::clicked, this, [this] { sbDruckClick(); });
  auto* planeten1 = new QToolButton(pnToolGrafikIndisch_);
  planeten1->setObjectName("sbPlaneten1");
  planeten1->setText("Planeten");
  planeten1->setToolTip("Planeten");
  connect(planeten1, &QToolButton::clicked, this, [this] { Planetenauswahl1Click(); });
  cbIndisch_ = new QComboBox(pnToolGrafikIndisch_);
  cbIndisch_->setObjectName("cbIndisch");
  for (const char* item : kIndianItems) cbIndisch_->addItem(QString::fromUtf8(item));
  // A combo box selects its first item as soon as it gets one; -1 takes that back so that no
  // division looks chosen. cbIndischChange ignores a negative index.
  cbIndisch_->setCurrentIndex(-1);
  cbIndisch_->setEnabled(false);
  // The activated signal comes only from a choice of the user, so setting the index from code does
  // not run the handler.
  connect(cbIndisch_, &QComboBox::activated, this, [this] { cbIndischChange(); });
  auto* help1 = new QToolButton(pnToolGrafikIndisch_);
  help1->setObjectName("sbHelp1");
  help1->setText("Hilfe");
  help1->setToolTip("Hilfe");
  help1->setProperty("Tag", -1000);
  connect(help1, &QToolButton::clicked, this, [this] { HelpButtonClick(); });
  for (QToolButton* b : {druck1, planeten1, help1}) {
    b->setIcon(ChartToolIcon(b->objectName()));
    b->setIconSize(QSize(kToolIconSize, kToolIconSize));
    b->setAutoRaise(true);
  }
  row->addWidget(druck1, 0, 0);
  row->addWidget(planeten1, 0, 1);
  row->addWidget(help1, 0, 2);
  row->addWidget(cbIndisch_, 0, 3);
  pnToolGrafikIndisch_->hide();
}

// The main bar goes first, then the one for square charts, whose buttons carry a "1" at the end of
// their names. An unknown name gives null.
QToolButton* TGrafForm::ToolButton(const char* name) const
{
  if (auto* b = pnToolGrafik_->findChild<QToolButton*>(name)) return b;
  return pnToolGrafikIndisch_->findChild<QToolButton*>(name);
}

// Goes from kind to button name through the table; a kind without a row gives null.
QToolButton* TGrafForm::DerivedButton(int kind) const
{
  for (const TDerivedButton& d : kDerivedButtons)
    if (d.Kind == kind) return ToolButton(d.Name);
  return nullptr;
}

// Searches everything below the window by object name, not just the edit menu. Names of actions
// must therefore be unique in the window, and an unknown name gives null.
QAction* TGrafForm::EditItem(const char* name) const
{
  return findChild<QAction*>(name);
}

// men2Spalte_, popSpalte2_ and menMethode_ must have been built before, and menMethode_ filled,
// because they are hung in here and the method actions are copied one by one.
void TGrafForm::BuildMenus()
{
  menBearbeiten_ = new QMenu("Grafik &bearbeiten", this);
  menBearbeiten_->setObjectName("menBearbeiten");
  // Adds an action under the object name by which EditItem finds it later, and returns it so that
  // the caller can make it checkable or give it a key.
  auto item = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  item(menBearbeiten_, "menVollbild", "&Vollbild", [this] { menVollbildClick(); })->setCheckable(true);
  item(menBearbeiten_, "menGrafikdefinition", "&Grafikdefinition...", [this] { Grafikdefinition1Click(); });
  item(menBearbeiten_, "menGrafikSpeichern", "Grafik speichern", [this] { Kopieren1Click(); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  menBearbeiten_->addSeparator();
  for (size_t i = 0; i < kFunctionItems.size(); ++i) {
    // The index is captured by value because the handler outlives the loop.
    QAction* a = item(menBearbeiten_, kFunctionItems[i].Name, QString::fromUtf8(kFunctionItems[i].Caption),
                      [this, i] { ChooseFunction(static_cast<int>(i)); });
    a->setCheckable(true);
    if (i == 1) a->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4));
    if (i == 2) a->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F6));
  }
  menBearbeiten_->addSeparator();
  // Qt has ticked or cleared these items by the time they report the click.
  QAction* werkzeuge = item(menBearbeiten_, "menWerkzeuge", "&Werkzeuge", [this] { Werkzeuge1Click(false); });
  werkzeuge->setCheckable(true);
  werkzeuge->setChecked(true);
  QAction* kasten = item(menBearbeiten_, "menPositionskasten", "P&ositionskasten", [this] { Positionskasten1Click(false); });
  kasten->setCheckable(true);
  kasten->setChecked(true);
  menBearbeiten_->addMenu(men2Spalte_);
  menBearbeiten_->addMenu(menMethode_);
  menBearbeiten_->addSeparator();
  // The column pop-up offers the methods while none is chosen.
  QAction* n4 = popSpalte2_->addSeparator();
  n4->setObjectName("N4");
  QMenu* methods = popSpalte2_->addMenu("&Methode");
  methods->setObjectName("menMethode1");
  methods->menuAction()->setObjectName("menMethode1");
  for (QAction* a : menMethode_->actions()) {
    QAction* copy = methods->addAction(a->text());
    // The copy gets a name of its own, so that a search by the original's name cannot find the
    // copy instead.
    copy->setObjectName(a->objectName().replace("men", "pop"));
    // The copy only triggers the original action, so the command behind it is connected in one
    // place.
    connect(copy, &QAction::triggered, a, &QAction::trigger);
  }

  // Builds the same list of house systems for horoscope 0 or 1. The flag for the second horoscope
  // decides the number that each item's handler captures.
  auto houseMenu = [&](const char* name, const QString& caption, bool second) {
    QMenu* menu = menBearbeiten_->addMenu(caption);
    menu->setObjectName(name);
    for (const THouseItem& h : kHouseItems) {
      if (!h.Caption) {
        menu->addSeparator();
        continue;
      }
      QAction* a = menu->addAction(QString::fromUtf8(h.Caption));
      a->setCheckable(true);
      a->setData(-h.System);
      const int n = second ? 1 : 0;
      // System 19 cannot be set by its number alone: it needs a start value from the user, so it
      // goes to menEqualDefClick.
      if (h.System == 19) {
        a->setObjectName(second ? "menEqualDef2Hor" : "menEqualDef");
        connect(a, &QAction::triggered, this, [this, n] { menEqualDefClick(n); });
      } else {
        const int system = h.System;
        connect(a, &QAction::triggered, this, [this, n, system] { menHaussystClick(n, system); });
      }
    }
    return menu;
  };
  menHaeuser_ = houseMenu("menHaeuser", "&Häuser", false);
  menHaeuser2Hor_ = houseMenu("menHaeuser2Hor", "Häuser &2.Horoskop", true);
  menHaeusersystem2_ = menBearbeiten_->addMenu("2. Häusers&ystem");
  menHaeusersystem2_->setObjectName("menHaeusersystem2");
  for (const THouseItem& h : kComparisonItems) {
    QAction* a = menHaeusersystem2_->addAction(QString::fromUtf8(h.Caption));
    a->setCheckable(true);
    a->setData(-h.System);
    const int system = h.System;
    connect(a, &QAction::triggered, this, [this, system] { menHaussyst2Click(system); });
  }
  // The items form no exclusive group, and Qt flips the tick of the item clicked, even when its
  // system was already set. The ticks are therefore set anew from the real state whenever one of
  // these menus opens.
  connect(menHaeuser_, &QMenu::aboutToShow, this, [this] { UpdateHouseMenuChecks(0); });
  connect(menHaeuser2Hor_, &QMenu::aboutToShow, this, [this] { UpdateHouseMenuChecks(1); });
  connect(menHaeusersystem2_, &QMenu::aboutToShow, this, [this] { UpdateHouseMenuChecks(2); });
  // Shift+F4 is the aspect function's key in the window's table; the item
  // shows it and is reached through the menu.
  QAction* tausch = item(menBearbeiten_, "menHaeusertausch", "Hä&usertausch", [this] { menHaeusertauschClick(); });
  tausch->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4));
  tausch->setShortcutContext(Qt::WidgetShortcut);
  item(menBearbeiten_, "menHoroskopeTauschen", "Horoskope &tauschen", [this] { sbTauschClick(); });
  // The aspect function's key on its item stays informative only.
  EditItem("menAspekteF")->setShortcutContext(Qt::WidgetShortcut);
  EditItem("menHalbsummeF")->setShortcutContext(Qt::WidgetShortcut);
  EditItem("menGrafikSpeichern")->setShortcutContext(Qt::WidgetShortcut);
  connect(menBearbeiten_, &QMenu::aboutToShow, this, [this] { menBearbeitenClick(); });

  popDirektion_ = new QMenu(this);
  popDirektion_->setObjectName("popDirektion");
  QAction* progressiv = popDirektion_->addAction("progressiv");
  progressiv->setObjectName("menProgressiv");
  progressiv->setCheckable(true);
  // The target is read at the click, not when the menu is built, so popDirektionPopup has to name
  // the horoscope before the menu is shown. The same holds for the other direction.
  connect(progressiv, &QAction::triggered, this, [this] { SetDirection(DirectionTarget_, 1); });
  QAction* regressiv = popDirektion_->addAction("regressiv");
  regressiv->setObjectName("menRegressiv");
  regressiv->setCheckable(true);
  connect(regressiv, &QAction::triggered, this, [this] { SetDirection(DirectionTarget_, -1); });
}

// Brings the buttons in line with the window's state. setChecked does not send clicked, the signal
// the handlers hang on, so no command runs from here. The derived buttons follow slot 1 alone; a
// horoscope in slot 2 ticks none of them.
void TGrafForm::UpdateToolButtons()
{
  THorBasis* h1 = Slots_[1].get();
  const int kind = h1 ? h1->GetKind() : 0;
  for (const TDerivedButton& d : kDerivedButtons)
    if (QToolButton* b = ToolButton(d.Name)) b->setChecked(h1 && kind == d.Kind);
  ToolButton("sbNeben")->setChecked(SideBySide_);
  ToolButton("sbDoppel")->setChecked(h1 && !SideBySide_);
  ToolButton("sbNeben")->setEnabled(h1 != nullptr);
  ToolButton("sbDoppel")->setEnabled(h1 != nullptr);
  ToolButton("sbTausch")->setEnabled(h1 != nullptr);
  ToolButton("sbVollbild")->setChecked(FullScreen_);
  const TDisplaySettings* display = ChartDisplay();
  ToolButton("sbAspekte")->setChecked(display && display->Function == 1);
}

// Expects the button to show its new state already, as Qt leaves it after a click. Checked puts a
// derived chart of horoscope 0 into slot 1, replacing what was there; unchecked empties the slot.
void TGrafForm::sbHor2Click(QToolButton* sender)
{
  if (!sender) return;
  const int kind = -sender->property("Tag").toInt();
  if (sender->isChecked()) {
    std::unique_ptr<THorBasis> derived = MakeDerived(kind, Slots_[0].get());
    if (derived) SetChartHoroscope(1, std::move(derived));
  } else {
    SetChartHoroscope(1, nullptr);
  }
}

std::unique_ptr<THorBasis> TGrafForm::MakeDerived(int kind, THorBasis* base)
{
  TGlobalData* global = GlobalData();
  std::unique_ptr<THorBasis> local;
  // The new horoscope is built in the global slot when there is global data, otherwise in a local
  // one. Whatever a former call left there is released first.
  std::unique_ptr<THorBasis>& slot = global ? global->NewHoroscope : local;
  FreeOwnedHoroscope(slot);
  CreateHoroscope(slot, kind);
  if (!slot) return nullptr;
  slot->Temporary = 1;
  if (base) slot->TakeOverBase(*base);
  // Derived charts start with the point selection of the second ring.
  if (const TDisplaySettings* display = ChartDisplay()) slot->ApplyPointSelection(display->Chart2Points);
  // The move must be written out because slot is a reference. It hands the horoscope to the caller
  // and leaves the global slot empty for the next call.
  return std::move(slot);
}

// setChecked does not count as a click, so the handler is called by hand after the button has been
// flipped.
void TGrafForm::ToggleDerivedButton(int kind)
{
  QToolButton* b = DerivedButton(kind);
  if (!b) return;
  if (kind == 32) {
    b->setChecked(!b->isChecked());
    sbHor2Click(b);
    return;
  }
  b->setChecked(!b->isChecked());
  sbHor2Click(b);
}

// Takes the kind from the same negated tag as a single click, but leaves the making of the
// horoscope to the main window's command.
void TGrafForm::sbHor2DblClick(QToolButton* sender)
{
  if (!sender) return;
  MainWindow().NewHoroscopeCommand(-sender->property("Tag").toInt(), 2);
}

void TGrafForm::sbDoppelClick(QToolButton* sender)
{
  // Qt has flipped the clicked button already; without a second horoscope UpdateToolButtons puts
  // it back.
  if (!Slots_[1]) {
    UpdateToolButtons();
    return;
  }
  // What counts is which button was clicked, not whether it is checked now. A click on the active
  // one unchecks it, and UpdateToolButtons then checks it again.
  SetSideBySide(sender == ToolButton("sbNeben"));
  UpdateToolButtons();
}

void TGrafForm::sbTauschClick()
{
  if (!Slots_[1]) return;
  // Only the owning pointers change places. The horoscope objects stay where they are in memory,
  // so plain pointers to them remain valid.
  std::swap(Slots_[0], Slots_[1]);
  // Each horoscope shows the points of the ring it moved to, as it would had
  // it been handed to that ring.
  ApplyRingSelection(0, *Slots_[0]);
  ApplyRingSelection(1, *Slots_[1]);
  // The main window's menu state refers to the first and second horoscope, so both are reported
  // anew after the swap.
  MainWindow().UpdateMenuState(meCurrentHoroscope, Slots_[0].get());
  MainWindow().UpdateMenuState(meSecondHoroscope, Slots_[1].get());
  RefreshViews();
}

void TGrafForm::menHaeusertauschClick()
{
  // Needs exactly two horoscopes; with one or with three the flag stays as it is.
  if (HoroscopeCount() != 2) return;
  HouseExchange_ = !HouseExchange_;
  RefreshViews();
}

void TGrafForm::cbIndischChange()
{
  const int index = cbIndisch_->currentIndex();
  if (index < 0 || !Slots_[0]) return;
  const std::string text = cbIndisch_->itemText(index).toStdString();
  const size_t open = text.find('('), close = text.find(')');
  int number = 1;
  // For "Navamsha (9)" the brackets stand at 9 and 11, so one character from position 10 is read
  // and the number is 9. Without brackets or with an unreadable number it stays 1.
  if (open != std::string::npos && close != std::string::npos && close > open) {
    int32_t error = 0;
    const double value = StrToFloatChecked(text.substr(open + 1, close - open - 1), 0, error, 0, 255);
    number = error == 0 ? static_cast<int>(std::lround(value)) : 1;
  }
  // The clamp comes before the cast to one byte, so a value of 0 becomes 1.
  Slots_[0]->DivisionalNumber = static_cast<uint8_t>(std::clamp(number, 1, 255));
  ReloadPlanetSelection();
}

void TGrafForm::menHaussystClick(int horoscope, int system)
{
  THorBasis* h = GetChartHoroscope(horoscope);
  if (!h || h->GetHouseSystem() == system) return;
  h->SetHouseSystem(system);
  RefreshViews();
}

// Menus 0 and 1 tick the system of the horoscope of that number, or nothing when it is missing.
// Menu 2 ticks the comparison system, and its entry 17 also whenever no comparison is active.
void TGrafForm::UpdateHouseMenuChecks(int which)
{
  QMenu* menu = HouseMenu(which);
  const TComparisonCusps& comparison = ComparisonCusps();
  THorBasis* h = which < 2 ? GetChartHoroscope(which) : nullptr;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    const int system = -a->data().toInt();
    if (which < 2)
      a->setChecked(h && h->GetHouseSystem() == system);
    else
      a->setChecked(system == comparison.System || (system == 17 && !comparison.Active));
  }
}

// Gets the cusps of a second house system by switching horoscope 0 to it for a moment, copying the
// twelve cusps and switching back. The views are refreshed only after its own system is in place
// again.
void TGrafForm::menHaussyst2Click(int system)
{
  TComparisonCusps& comparison = ComparisonCusps();
  if (system == comparison.System) return;
  comparison.System = static_cast<uint8_t>(system);
  THorBasis* h0 = Slots_[0].get();
  TDisplaySettings* display = ChartDisplay();
  // A comparison needs a horoscope, display settings and a system other than the horoscope's own.
  // Failing one of these, or with 17 chosen, the state is set to off, which also overwrites the
  // number stored just above.
  if (system == 17 || !h0 || !display || h0->GetHouseSystem() == system) {
    comparison.System = 17;
    comparison.Active = false;
  } else {
    comparison.Column = 0;
    // The first of these columns that is switched on, in this order, becomes the comparison
    // column. With rhythm and speed both shown it is rhythm. Only when none is shown is the column
    // for comparison cusps switched on.
    for (uint16_t bit : {pcDeclination, pcRhythm, pcDistance, pcSpeed})
      if (display->Columns & bit) {
        comparison.Column = bit;
        break;
      }
    if (comparison.Column == 0) {
      comparison.Column = pcComparisonCusps;
      display->Columns |= pcComparisonCusps;
    }
    const int own = h0->GetHouseSystem();
    h0->SetHouseSystem(system);
    // Cusps count from 1 to 12, the array from 0 to 11.
    for (int c = 1; c <= 12; ++c) comparison.Cusps[static_cast<size_t>(c - 1)] = h0->HouseCusp(c);
    comparison.Active = true;
    h0->SetHouseSystem(own);
  }
  RefreshViews();
}

void TGrafForm::menEqualDefClick(int horoscope)
{
  THorBasis* h = GetChartHoroscope(horoscope);
  CParameter* settings = Parameter();
  IScriptPrompts* prompts = ScriptPrompts();
  if (!h || !settings || !prompts) return;
  const std::string answer = prompts->InputExecute("Start-Wert beim AC:|" + settings->Main.Entry.EqualAscendant);
  if (answer.empty()) return;
  double value = 0;
  int error = 0;
  // The evaluation is only a test: the value is dropped and the text itself is kept as the
  // formula. With an error the method ends before horoscope or settings have changed.
  EvalFormelReported(answer, h, nullptr, nullptr, nullptr, value, error);
  if (error != 0) return;
  // The system is switched first, because the formula is stored in the houses object, which has to
  // be the one for equal houses by then.
  h->SetHouseSystem(19);
  if (auto* equal = dynamic_cast<CHausEqual*>(&h->Houses())) equal->SetFormulaText(answer);
  settings->Main.Entry.EqualAscendant = answer;
  // Needed after the text is set: when system 19 was in use before, nothing but the formula has
  // changed.
  h->SetHousesDirty(true);
  RefreshViews();
}

// Remembers the horoscope for the two menu items and ticks its present direction, 1 or -1. A
// horoscope that is no THorErgBasis leaves both items without a tick.
void TGrafForm::popDirektionPopup(THorBasis* horoscope)
{
  DirectionTarget_ = horoscope;
  auto* derived = dynamic_cast<THorErgBasis*>(horoscope);
  popDirektion_->findChild<QAction*>("menProgressiv")->setChecked(derived && derived->GetDirection() == 1);
  popDirektion_->findChild<QAction*>("menRegressiv")->setChecked(derived && derived->GetDirection() == -1);
}

void TGrafForm::SetDirection(THorBasis* horoscope, int direction)
{
  auto* derived = dynamic_cast<THorErgBasis*>(horoscope);
  if (!derived || derived->GetDirection() == direction) return;
  // The horoscope must still be one of the window's.
  if (derived != Slots_[0].get() && derived != Slots_[1].get() && derived != Slots_[2].get()) return;
  derived->SetDirection(direction);
  // The positions depend on the direction, so they are computed again before the views are drawn.
  derived->RecomputePlanets(cwEverything);
  RefreshViews();
}

// withSender is true when the call does not come from the menu item, whose tick must then be
// flipped here. setChecked does not send triggered, so this does not call itself again.
void TGrafForm::Werkzeuge1Click(bool withSender)
{
  QAction* item = EditItem("menWerkzeuge");
  if (withSender) item->setChecked(!item->isChecked());
  // The click of a checkable action has toggled it already.
  const bool shown = item->isChecked();
  pnToolGrafik_->setVisible(shown);
  // The second bar needs both the switched-on tools and a square chart, the last type the painter
  // reported.
  pnToolGrafikIndisch_->setVisible(shown && ChartType_ == 1);
  LayoutChildren();
}

// Hides the whole panel, and with it both tool bars, since they are its children. Their own
// visibility setting is not touched.
void TGrafForm::Positionskasten1Click(bool withSender)
{
  QAction* item = EditItem("menPositionskasten");
  if (withSender) item->setChecked(!item->isChecked());
  pnPositionen_->setVisible(item->isChecked());
  LayoutChildren();
}

void TGrafForm::Planetenauswahl1Click()
{
  if (ShowChartPlanetSelection(*this) == mrOk) ReloadPlanetSelection();
}

void TGrafForm::HeliozentrischClick()
{
  TDisplaySettings* display = ChartDisplay();
  if (!display) return;
  display->Heliocentric = !display->Heliocentric;
  // The setting is flipped once, and the horoscopes of this window follow it. One whose
  // HelioAllowed is off keeps its present state.
  for (auto& h : Slots_)
    if (h && h->HelioAllowed) h->SetHeliocentric(display->Heliocentric);
  ReloadPlanetSelection();
}

void TGrafForm::HarmonicClick()
{
  TDisplaySettings* display = ChartDisplay();
  if (!display) return;
  // The question works with whole numbers, so a stored divisor of 2.5 is offered as 3. Layout and
  // divisor change only after the user has confirmed.
  int value = static_cast<int>(std::lround(display->HarmonicDivisor));
  if (!AskDivisor(value)) return;
  display->Layout = 4;
  display->HarmonicDivisor = value;
  ReloadPlanetSelection();
}

void TGrafForm::RhythmusClick()
{
  TDisplaySettings* display = ChartDisplay();
  if (!display) return;
  // Steps through 0, 1, 2 and back to 0. Only the step to 2 asks for a start.
  display->RhythmDisplay = (display->RhythmDisplay + 1) % 3;
  if (display->RhythmDisplay == 2) {
    std::string preset;
    // The old start is turned into the preset before both values are cleared below. A start date
    // goes before a start cycle.
    if (display->RhythmStartDate != 0) {
      CEphTime date;
      date.SetJulianDay(display->RhythmStartDate);
      preset = date.GetDateText(6);
    } else {
      preset = std::to_string(display->RhythmStartCycle);
    }
    display->RhythmStartDate = 0;
    display->RhythmStartCycle = 0;
    IScriptPrompts* prompts = ScriptPrompts();
    const std::string answer = prompts ? prompts->InputExecute("Zyklus oder Startdatum eingeben :|" + preset) : "";
    // An empty answer, or no way to ask, falls back to display 1; the former start is gone by
    // then.
    if (answer.empty()) {
      display->RhythmDisplay = 1;
    } else {
      int32_t error = 0;
      const double cycle = StrToFloatChecked(answer, 0, error, -100, 100);
      // A whole number from -100 to 100 is a cycle: 7 sets RhythmStartCycle to 7. Other input, 2.5
      // for instance, is tried as a date; when that fails too, both starts stay 0 and the display
      // stays at 2.
      if (error == 0 && cycle == std::floor(cycle)) {
        display->RhythmStartCycle = static_cast<int32_t>(cycle);
      } else {
        double jd = 0;
        DateTextToJD(answer, jd, error);
        display->RhythmStartDate = error == 0 ? jd : 0;
      }
    }
  }
  RefreshViews();
}

void TGrafForm::PlanetenHerrscherClick()
{
  TDisplaySettings* display = ChartDisplay();
  if (!display) return;
  display->HourRuler = !display->HourRuler;
  RefreshViews();
}

void TGrafForm::ToggleHypotheticalPoints()
{
  TDisplaySettings* display = ChartDisplay();
  CParameter* settings = Parameter();
  if (!display || !settings) return;
  auto& one = display->Chart1Points;
  auto& two = display->Chart2Points;
  // Both lists get exactly 40 entries, so that each position of the loop below is a valid index;
  // added entries are off.
  one.resize(40, 0);
  two.resize(40, 0);
  int first = -1;
  uint8_t state = 0;
  for (int pos = 14; pos < 40; ++pos) {
    const int code = settings->PlanetTable[static_cast<size_t>(pos)];
    if (code < 29 || code > 36) continue;
    // The first matching point decides for the whole group. If it is on, all of them go off, also
    // when some were off before; if it is off, all go on.
    if (first < 0) {
      first = pos;
      state = one[static_cast<size_t>(pos)] ? 0 : 1;
    }
    one[static_cast<size_t>(pos)] = state;
    // The second ring's selection changes only while this window shows at least two horoscopes.
    if (HoroscopeCount() >= 2) two[static_cast<size_t>(pos)] = state;
  }
  if (first < 0) return;
  ReloadPlanetSelection();
  MainWindow().RefreshOpenWindows(this);
}

void TGrafForm::NextChartClick(int step)
{
  auto* window = dynamic_cast<IFileWindow*>(MainWindow().FindChildWindow(fcActiveOrLast, ckFile));
  if (!window || !window->Datei()) return;
  const int before = window->GetItemIndex();
  const int after = before + step;
  // There is no wrapping round: a step past either end of the file does nothing.
  if (after == before || after < 0 || after > window->Datei()->LastPosition()) return;
  std::unique_ptr<THorBasis> h;
  window->Datei()->LoadHoroscope(after, h);
  if (!h) return;
  // A derived chart of the person shown goes with her; another person's
  // chart beside her stays.
  std::array<bool, 3> derived{};
  // This has to be settled while the old horoscope is still in slot 0, as its birth data are what
  // the outer charts are compared with.
  for (int n = 1; n < 3; ++n) {
    THorBasis* outer = Slots_[static_cast<size_t>(n)].get();
    derived[static_cast<size_t>(n)] = outer && Slots_[0] && outer->DerivedKind != 0 && outer->SameBirthData(Slots_[0].get());
  }
  // The save questions come before anything moves: "Abbruch" leaves the
  // file window, the details window and this window where they were.
  try {
    // Only charts that will be replaced are asked about: horoscope 0 and the derived charts marked
    // above.
    AskSave(Slots_[0].get());
    for (int n = 1; n < 3; ++n)
      if (derived[static_cast<size_t>(n)]) AskSave(Slots_[static_cast<size_t>(n)].get());
  } catch (const ESaveHorCancel&) {
    h->SetStored(1);
    FreeOwnedHoroscope(h);
    return;
  }
  // The file window moves on only now, after the last point at which the user can cancel.
  window->SetItemIndex(after);
  // The new person's derived charts, of the same kinds, with the direction,
  // key and values the user chose for them, for the moment or year the user
  // chose (not the clock's, which the new chart starts from).
  std::array<std::unique_ptr<THorBasis>, 3> made;
  for (int n = 1; n < 3; ++n) {
    if (!derived[static_cast<size_t>(n)]) continue;
    THorBasis& old = *Slots_[static_cast<size_t>(n)];
    // Made from the new horoscope while this method still owns it; below it is moved into the
    // window. Each result waits in its own place, since MakeDerived uses one shared slot for all.
    made[static_cast<size_t>(n)] = MakeDerived(old.GetKind(), h.get());
    auto* from = dynamic_cast<THorErgBasis*>(&old);
    auto* to = dynamic_cast<THorErgBasis*>(made[static_cast<size_t>(n)].get());
    if (from && to) {
      to->TakeOverChoices(*from);
      to->TakeOverEvent(*from);
      // Choices and event are both taken over before the positions are computed, so one
      // computation covers them.
      to->RecomputePlanets(cwEverything);
    }
  }
  InstallHoroscope(0, std::move(h));
  for (int n = 1; n < 3; ++n)
    if (made[static_cast<size_t>(n)]) InstallHoroscope(n, std::move(made[static_cast<size_t>(n)]));
  // The views are brought up to date once, after all new horoscopes are in their slots.
  HoroscopesArrived(true);
}

void TGrafForm::menBearbeitenClick()
{
  const int count = HoroscopeCount();
  EditItem("menHoroskopeTauschen")->setEnabled(count >= 2);
  menHaeuser2Hor_->menuAction()->setEnabled(count >= 2);
  // This item follows the side-by-side display and not the count; menHaeusertauschClick checks the
  // number of horoscopes itself.
  EditItem("menHaeusertausch")->setEnabled(SideBySide_);
  EditItem("menVollbild")->setChecked(FullScreen_);
  menFunktion1Click();
}

// Sets the ticks from the Function setting, which also undoes the tick Qt flipped on a click that
// led to nothing. Without settings, function 0 gets the tick.
void TGrafForm::menFunktion1Click()
{
  const TDisplaySettings* display = ChartDisplay();
  const int function = display ? display->Function : 0;
  for (size_t i = 0; i < kFunctionItems.size(); ++i)
    if (QAction* a = EditItem(kFunctionItems[i].Name)) a->setChecked(static_cast<int>(i) == function);
  if (ToolButton("sbAspekte")) ToolButton("sbAspekte")->setChecked(function == 1);
}

void TGrafForm::ChooseFunction(int function)
{
  TDisplaySettings* display = ChartDisplay();
  if (!display) return;
  // Choosing the active function again does not switch it off; only its tick, which the click has
  // removed, is restored.
  if (display->Function == function) {
    menFunktion1Click();
    return;
  }
  switch (function) {
    case 0:
      display->Function = 0;
      SetLayoutForFunction(false);
      break;
    case 1:
      SetAspectFlags();
      SetLayoutForFunction(true);
      display->Function = 1;
      break;
    case 2:
      SetAspectFlags();
      SetLayoutForFunction(true);
      display->Function = 2;
      // The midpoint tree works with method 5 and the point aspect in the next case with method 6.
      // Function is set before the method is switched, and a method that already fits is not
      // chosen again.
      if (display->Method != 5) MethodeClick(5);
      display->Columns |= pcDial;
      break;
    case 3:
      SetLayoutForFunction(true);
      display->Function = 3;
      if (display->Method != 6) MethodeClick(6);
      break;
    case 4: {
      TdlgRegSyst dialog(this);
      // The dialog comes before any setting is touched, so on cancelling only the ticks need
      // restoring. The next case does the same.
      if (dialog.Execute() != mrOk) {
        menFunktion1Click();
        return;
      }
      SetLayoutForFunction(true);
      display->Function = 4;
      break;
    }
    case 5: {
      TdlgHausWahl dialog(this);
      if (dialog.Execute() != mrOk) {
        menFunktion1Click();
        return;
      }
      SetLayoutForFunction(true);
      display->Function = 5;
      break;
    }
    default: return;
  }
  menFunktion1Click();
  RefreshViews();
  // The function is a setting the other windows use too, so they are redrawn as well.
  MainWindow().RefreshOpenWindows(this);
}

// Works as a switch: a second click turns the aspect function off, which ChooseFunction would not
// do. Klassik and Aspekt are exchanged back along with it.
void TGrafForm::FktMethAspekteClick()
{
  TDisplaySettings* display = ChartDisplay();
  if (!display) return;
  if (display->Function == 1) {
    display->Function = 0;
    SetLayoutForFunction(false);
    menFunktion1Click();
    RefreshViews();
    MainWindow().RefreshOpenWindows(this);
  } else {
    display->Function = 0;
    ChooseFunction(1);
  }
}

bool TGrafForm::eventFilter(QObject* watched, QEvent* event)
{
  // A double click on the solar button opens the entry for a solar return
  // of the current horoscope.
  if (event->type() == QEvent::MouseButtonDblClick && watched == DerivedButton(1)) {
    sbHor2DblClick(DerivedButton(1));
    // The double click stands in for the second press. Keeping it from the button means that only
    // the first click toggles the solar chart.
    return true;
  }
  // Enter was taken on its way down; its release goes nowhere either.
  if (event->type() == QEvent::KeyRelease && IsEnterField(watched)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries the keypad modifier, which is masked out here. With Shift,
    // Ctrl or Alt held the release goes on as usual.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
      return true;
  }
  // Whatever is not handled above must still reach the base class, which filters events for the
  // window itself.
  return QMdiSubWindow::eventFilter(watched, event);
}
