/*
 * Puts two horoscopes, A and B, side by side in an MDI window with one page for their cross
 * aspects and one for their half-sums. The window owns both horoscopes, and a page is built only
 * once both are there: taking one over sets the caption, applies the point selection and ends in
 * PageChanged, which builds the page in front. The line builders deliver tabbed markup text; the
 * views measure it and draw it, and PrintPage hands the same kind of lines to the printer. The
 * switches for list or grid, positions and orbs live in the main settings, so every command
 * changes the settings first and then rebuilds from them.
 */
#include "details/pair_form.h"

#include "calc/aspects.h"
#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "core/canvas.h"
#include "core/exceptions.h"
#include "core/frame_lines.h"
#include "core/markup.h"
#include "core/markup_renderer.h"
#include "core/parameter.h"
#include "core/settings_display.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "details/line_views.h"
#include "details/table_dialogs.h"
#include "output/print_server.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

TPairDialogHooks& PairDialogHooks()
{
  // Created on the first call, whatever the order in which the program's parts start. Both hooks
  // begin empty, so each command tests its hook before calling it.
  static TPairDialogHooks hooks;
  return hooks;
}

namespace {

// Null while there is no parameter object; callers must test the result before they use it.
TMainSettings* MainSettings()
{
  CParameter* p = Parameter();
  return p ? &p->Main : nullptr;
}

void StoreLines(TMegaStringList& list, const TLines& lines)
{
  // The long lines of the last build are owned by the list.
  list.FreeAndClear();
  for (const std::string& line : lines) list.Add(line);
}

}  // namespace

// --- grid --------------------------------------------------------------------------------

class TPairGridBox : public QWidget {
public:
  explicit TPairGridBox(TPairGridView& view) : View_(view) {}

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    // While printing, the lines and tab stops hold the printer's measures, so the box shows only
    // its background.
    if (View_.Printing) return;
    TCanvas canvas(painter);
    canvas.SetFont(CanvasFontOf(font()));
    // The text pass below only gathers the frame lines in this shared object, which is cleared
    // before and after so that nothing from another drawing gets in.
    if (!MarkupLineElements) MarkupLineElements = std::make_unique<TLineElements>();
    MarkupLineElements->Clear();
    MarkupDrawFlags = kDrawAspectColours | kDrawSignColours | kDrawPointColours | kDrawCollectFrameLines;
    // Row i starts at 12 + i * (LineHeight_ + 4): with a line height of 20, row 3 stands at 84.
    // Build sizes the box with the same pitch, so both places must change together.
    for (int i = 0; i < View_.Lines_.GetCount(); ++i)
      DrawTabbedLine(canvas, 12, 12 + i * (View_.LineHeight_ + 4), View_.Tabs_, ListLineText(View_.Lines_, i));
    // The same 1.4 by which Build multiplies the text height.
    MarkupLineElements->RowFactor = 1.4;
    MarkupLineElements->Draw(canvas, 1);
    MarkupLineElements->Clear();
    // The flags are global; left set, the next markup drawn elsewhere would inherit these colours
    // and the collecting.
    MarkupDrawFlags = 0;
  }

private:
  TPairGridView& View_;
};

TPairGridView::TPairGridView(QWidget* parent) : QScrollArea(parent)
{
  Box_ = new TPairGridBox(*this);
  setWidget(Box_);
  // The box keeps the size that Build gives it, and the scroll bars follow that size.
  setWidgetResizable(false);
}

void TPairGridView::BuildOnScreen(const TLines& lines, const TPairAspectOptions& o, int columns)
{
  // Only measures, but with the font paintEvent draws in; another font would give stops that do
  // not fit the text.
  TCanvas canvas(*Box_, TCanvas::kMeasureOnly);
  canvas.SetFont(CanvasFontOf(Box_->font()));
  Build(canvas, lines, o, columns);
  Box_->update();
}

// Works in the units of the canvas passed in, so the result is valid only for that canvas. The tab
// stops come from the measured text first and are then spread to equal grid columns.
void TPairGridView::Build(TCanvas& canvas, const TLines& lines, const TPairAspectOptions& o, int columns)
{
  StoreLines(Lines_, lines);
  Tabs_.Clear();
  LineHeight_ = static_cast<int>(std::lround(MeasureTextHeight(canvas, "W") * 1.4));
  // Takes part in the column widths only. It must stand last, because the deletion after the
  // measuring removes the last line.
  Lines_.Add(PairGridMeasureLine(o, columns));
  MeasureColumnsNarrow(canvas, Tabs_, Lines_);
  Lines_.DeleteLine(Lines_.GetCount() - 1);
  FillAlignWidthsAll(Tabs_, Lines_, kAlignCentre | kAlignRight);
  // Equal grid columns from the first one on.
  const int p = o.Positions ? 1 : 0;
  while (Tabs_.GetCount() < p + 2) Tabs_.AddInt(Tabs_.GetCount() ? Tabs_.Stop(Tabs_.GetCount() - 1) : 0);
  // With positions the first stop belongs to the position column, so the grid begins at stop 1,
  // otherwise at stop 0. Missing stops were filled up with the last one, so stop p + 1 exists even
  // for an empty grid, where the width can come out as 0.
  X0_ = Tabs_.Stop(p);
  D_ = Tabs_.Stop(p + 1) - X0_;
  // The width was taken before this shift. With X0_ = 60 and D_ = 30 the grid stops become 64, 101
  // and 138, each 37 after the one before; the loop must run upwards because every stop builds on
  // its neighbour.
  Tabs_.SetInt(p, X0_ + 4);
  for (int k = p + 1; k < Tabs_.GetCount(); ++k) Tabs_.SetInt(k, Tabs_.Stop(k - 1) + D_ + 7);
  // With X0_ = 60, D_ = 30 and five columns this is 60 + 37 * 5 + 28 = 273; without columns it is
  // 76.
  const int width = columns ? X0_ + (D_ + 7) * columns + 28 : X0_ + 16;
  // A printer canvas measures in its own units, which must not become the size of the box on
  // screen.
  if (!Printing) Box_->resize(width, Lines_.GetCount() * (LineHeight_ + 4) + 24);
  // The stops have moved since the first pass, so the centred pieces need their widths once more.
  FillAlignWidthsAll(Tabs_, Lines_, kAlignCentre);
}

// --- window ------------------------------------------------------------------------------

TPaarForm::TPaarForm(QWidget* parent, int firstPage) : QMdiSubWindow(parent)
{
  // Closing deletes the window, and the destructor then frees both horoscopes.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Paar-Details");
  if (CParameter* p = Parameter()) p->PairNotify = nullptr;
  Tabs_ = new QTabWidget;
  Tabs_->setDocumentMode(true);
  // The buttons start without a parent; the layout of the tool bar gives them one, and with it an
  // owner.
  auto button = [this](const QString& text, const QString& tip, std::function<void()> action) {
    auto* b = new QToolButton;
    b->setText(text);
    b->setToolTip(tip);
    connect(b, &QToolButton::clicked, this, std::move(action));
    return b;
  };
  // The label comes back through the reference, which fills stHelioz0_ and stHelioz1_. Both pages
  // must therefore exist before ShowHelioLabels runs.
  auto page = [&](QWidget* content, const std::vector<QToolButton*>& tools, QLabel*& helio) {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    for (QToolButton* b : tools) row->addWidget(b);
    helio = new QLabel;
    row->addWidget(helio);
    row->addStretch();
    layout->addWidget(bar);
    layout->addWidget(content, 1);
    return w;
  };
  AspectStack_ = new QStackedWidget;
  List_ = new TColumnView;
  Grid_ = new TPairGridView;
  AspectStack_->addWidget(List_);
  AspectStack_->addWidget(Grid_);
  for (QWidget* view : {static_cast<QWidget*>(List_), static_cast<QWidget*>(Grid_)}) {
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
      TMainSettings* s = MainSettings();
      if (!s) return;
      // Built anew for each click, so the check marks show the settings as they are now, also
      // after a change made elsewhere.
      QMenu menu;
      QAction* liste = menu.addAction("Liste", [this] { SetGrid(false); });
      QAction* gitter = menu.addAction("Gitter", [this] { SetGrid(true); });
      menu.addSeparator();
      QAction* positionen = menu.addAction("Positionen", [this] { ToggleOption(1); });
      QAction* istOrben = menu.addAction("Ist-Orben", [this] { ToggleOption(2); });
      QAction* orben = menu.addAction("Orben", [this] { ToggleOption(3); });
      const TAspectListSettings& a = s->AspectLists;
      for (QAction* action : {liste, gitter, positionen, istOrben, orben}) action->setCheckable(true);
      liste->setChecked(!a.Staircase);
      gitter->setChecked(a.Staircase);
      positionen->setChecked(a.Positions);
      istOrben->setChecked(a.WithOrbs);
      orben->setChecked(a.Extra);
      // The list has neither a position column nor an orb table, so these two switches count only
      // for the grid.
      positionen->setEnabled(a.Staircase);
      orben->setEnabled(a.Staircase);
      menu.exec(view->mapToGlobal(at));
    });
  }
  HalfSums_ = new TColumnView;
  Tabs_->addTab(page(AspectStack_,
                     {button("Druck", "Druck - Strg+P", [this] { PrintPage(); }),
                      button("Planeten", "Planetenauswahl - Alt+F2", [this] { PlanetSelectionCommand(); }),
                      button("Orben", "Aspektorben - Alt+1", [this] { AspectOrbCommand(); }),
                      button("Liste", "Aspekt-Liste", [this] { SetGrid(false); }),
                      button("Gitter", "Aspekt-Gitter", [this] { SetGrid(true); })},
                     stHelioz0_),
                "Paar-Aspekte");
  Tabs_->addTab(page(HalfSums_,
                     {button("Druck", "Druck - Strg+P", [this] { PrintPage(); }),
                      button("Planeten", "Planetenauswahl - Alt+F2", [this] { PlanetSelectionCommand(); }),
                      button("Optionen", "Optionen - Alt+Enter", [this] { OptionsCommand(); })},
                     stHelioz1_),
                "Paar-Halbsummen");
  setWidget(Tabs_);
  auto key = [this](const QKeySequence& sequence, std::function<void()> action) {
    auto* shortcut = new QShortcut(sequence, this);
    // The keys act only while the focus is inside this window, so other windows in the same main
    // window can use the same ones.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
  };
  key(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { NextPage(1); });
  key(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { NextPage(-1); });
  key(QKeySequence(Qt::ALT | Qt::Key_F2), [this] { PlanetSelectionCommand(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintPage(); });
  key(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { HeliocentricCommand(); });
  key(QKeySequence(Qt::ALT | Qt::Key_1), [this] { AspectOrbCommand(); });
  key(QKeySequence(Qt::ALT | Qt::Key_Return), [this] { OptionsCommand(); });
  connect(Tabs_, &QTabWidget::currentChanged, this, [this](int p) { PageChanged(p); });
  // Reports only the step from inactive to active, not each change of state such as maximising.
  // The connection is kept so that the destructor can cut it.
  StateConnection_ = connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
    if (!(before & Qt::WindowActive) && (now & Qt::WindowActive)) MainWindow().ChildWindowActivated(this);
  });
  TMainSettings* s = MainSettings();
  ShowHelioLabels(s && s->PairWindow.Heliocentric);
  Tabs_->setCurrentIndex(firstPage == 1 ? 1 : 0);
  // Selecting the index that is already current emits no signal, so page 0 needs this direct call.
  // No horoscope is there yet, so only the help context is set.
  PageChanged(Tabs_->currentIndex());
}

TPaarForm::~TPaarForm()
{
  ReleaseExtBasis(this);
  // Cut before the members go, so that a state change during the teardown no longer reaches the
  // main window.
  disconnect(StateConnection_);
  // The callback holds a bare pointer to this window and must not outlive it.
  if (CParameter* p = Parameter()) p->PairNotify = nullptr;
  FreeOwnedHoroscope(A_);
  FreeOwnedHoroscope(B_);
}

void TPaarForm::closeEvent(QCloseEvent* event)
{
  // The base class decides first whether the close is accepted; a refused close keeps everything
  // attached.
  QMdiSubWindow::closeEvent(event);
  // Stored at once: the window itself goes only later.
  if (event->isAccepted()) ReleaseExtBasis(this);
}

int TPaarForm::CurrentPage() const { return Tabs_->currentIndex(); }

void TPaarForm::NextPage(int step)
{
  const int n = Tabs_->count();
  // Adding n keeps the result from going negative: with two pages, one step back from page 0 gives
  // (-1 + 2) % 2 = 1.
  Tabs_->setCurrentIndex(((CurrentPage() + step) % n + n) % n);
}

void TPaarForm::ShowPage(int page)
{
  if (page < 0 || page > 1) page = 0;
  // An unchanged index emits no signal, so asking for the page in front rebuilds it directly.
  if (CurrentPage() == page) PageChanged(page);
  else Tabs_->setCurrentIndex(page);
}

void TPaarForm::PageChanged(int page)
{
  // A tab widget reports -1 when it has no current page.
  if (page < 0) return;
  SetHelpContextAll(this, page == 0 ? 505 : 508);
  // Cleared on every page change; UpdateAspectPage sets it again, so after a switch to the
  // half-sums no notice is registered.
  if (CParameter* p = Parameter()) p->PairNotify = nullptr;
  if (!A_ || !B_) return;
  const auto build = [&] {
    if (page == 0) UpdateAspectPage();
    else BuildHalfSums();
  };
  try {
    build();
  } catch (const EEphemerisError& e) {
    // A moment beyond the ephemeris files: the page shows what can be
    // computed and says, once for the pair, what it leaves out.
    for (THorBasis* h : {A_.get(), B_.get()}) LeftOutSaid_.Report(*h, "das Paar-Fenster zeigt", e.what(), this);
    // Runs again once the notice is out; an exception from this second run leaves PageChanged.
    build();
  }
}

// The slot must be A_ or B_ itself, because the other horoscope is found by comparing addresses.
// An empty pointer leaves the slot as it is.
void TPaarForm::TakeOver(std::unique_ptr<THorBasis>& slot, std::unique_ptr<THorBasis> horoscope)
{
  if (!horoscope) return;
  // The same horoscope again changes nothing; the copy handed in goes.
  if (slot && slot->IsSameHoroscope(horoscope.get())) {
    horoscope->SetStored(1);
    return;
  }
  FreeOwnedHoroscope(slot);
  slot = std::move(horoscope);
  slot->SetStored(1);
  // The pair is a new one, so its left out points may be reported again.
  LeftOutSaid_.Forget();
  if (slot->HelioDefault) slot->SetHeliocentric(true);
  TMainSettings* s = MainSettings();
  THorBasis* other = &slot == &A_ ? B_.get() : A_.get();
  // The pair counts as heliocentric only when both are. The first horoscope decides alone; if it
  // is heliocentric and the second is not, the setting and the label go off again.
  const bool helio = other ? slot->IsHeliocentric() && other->IsHeliocentric() : slot->IsHeliocentric();
  if (s) s->PairWindow.Heliocentric = helio;
  ShowHelioLabels(helio);
  UpdateCaption();
}

void TPaarForm::SetHoroskopA(std::unique_ptr<THorBasis> horoscope) { TakeOver(A_, std::move(horoscope)); }
void TPaarForm::SetHoroskopB(std::unique_ptr<THorBasis> horoscope) { TakeOver(B_, std::move(horoscope)); }

void TPaarForm::UpdateCaption()
{
  // The first horoscope alone changes neither title nor page; the second one brings both.
  if (!A_ || !B_) return;
  TGlobalData* g = GlobalData();
  // The two remembered horoscopes serve only for comparison, to find the letters A and B for the
  // headers.
  Titles_ = PairTitles(*A_, *B_, g ? g->Get(gsPairA) : nullptr, g ? g->Get(gsPairB) : nullptr);
  setWindowTitle(QString::fromStdString(Titles_.Caption));
  ApplyPlanetSelection();
}

// Selection 0 belongs to A and selection 1 to B; a missing one leaves that horoscope's points
// alone. Always ends by rebuilding the page in front, so callers need no update of their own.
void TPaarForm::ApplyPlanetSelection()
{
  if (const auto* inner = ChartPointSelection(0); inner && A_) A_->ApplyPointSelection(*inner);
  if (const auto* outer = ChartPointSelection(1); outer && B_) B_->ApplyPointSelection(*outer);
  PageChanged(CurrentPage());
}

TPairAspectOptions TPaarForm::AspectOptions() const
{
  TPairAspectOptions o;
  if (TMainSettings* s = MainSettings()) {
    o.OppositeAxis = s->AspectLists.OppositeAxis;
    o.WithOrbs = s->AspectLists.WithOrbs;
    o.Positions = s->AspectLists.Positions;
    // The setting Extra is the popup's "Orben", the orb table below the grid.
    o.OrbTable = s->AspectLists.Extra;
  }
  return o;
}

bool TPaarForm::GridShown() const { return AspectStack_->currentWidget() == Grid_; }

void TPaarForm::UpdateAspectPage()
{
  if (CParameter* p = Parameter()) p->PairNotify = [this] {
      if (CurrentPage() == 0) UpdateAspectPage();
    };
  BuildAspects();
}

// The views are switched by the setting, not by the button pressed, so a change made in another
// window arrives here as well.
void TPaarForm::BuildAspects()
{
  TMainSettings* s = MainSettings();
  if (!s || !A_ || !B_) return;
  const TPairAspectOptions o = AspectOptions();
  if (s->AspectLists.Staircase) {
    AspectStack_->setCurrentWidget(Grid_);
    int columns = 0;
    const TLines lines = BuildPairAspectGridLines(*A_, *B_, Titles_, o, columns);
    Grid_->BuildOnScreen(lines, o, columns);
  } else {
    AspectStack_->setCurrentWidget(List_);
    // The aspect lines end in a tab, which the last argument tells the view.
    List_->SetLines(BuildPairAspectListLines(*A_, *B_, Titles_, o), 1.2, true, true);
  }
}

void TPaarForm::BuildHalfSums()
{
  TMainSettings* s = MainSettings();
  if (!s || !A_ || !B_) return;
  TdlgHalbsumme2::RepairSettings(s->Midpoints);
  const TMidpointSettings& m = s->Midpoints;
  // AxisOrb is the divisor of the dial here: 4 gives a dial of 90 degrees.
  HalfSums_->SetLines(BuildPairHalfSumLines(*A_, *B_, Titles_, m.PairView, m.Sorted, m.AxisOrb), 1.4);
}

void TPaarForm::SetGrid(bool on)
{
  TMainSettings* s = MainSettings();
  if (!s) return;
  // Pressing the button of the view already shown neither rebuilds nor notifies.
  if (s->AspectLists.Staircase != on) {
    s->AspectLists.Staircase = on;
    UpdateAspectPage();
    // The aspect list settings are shared, so the details side is told of the change.
    if (CParameter* p = Parameter(); p && p->DetailsNotify) p->DetailsNotify();
  }
}

void TPaarForm::ToggleOption(int which)
{
  TMainSettings* s = MainSettings();
  if (!s) return;
  TAspectListSettings& a = s->AspectLists;
  // A reference, so the flip lands in the settings themselves. Every value other than 1 and 2
  // means the orb table.
  bool& flag = which == 1 ? a.Positions : which == 2 ? a.WithOrbs : a.Extra;
  flag = !flag;
  UpdateAspectPage();
  if (CParameter* p = Parameter(); p && p->DetailsNotify) p->DetailsNotify();
}

void TPaarForm::ShowHelioLabels(bool on)
{
  const QString text = on ? QString::fromStdString(GetKindName(27)) : QString();
  stHelioz0_->setText(text);
  stHelioz1_->setText(text);
}

void TPaarForm::HeliocentricCommand()
{
  TMainSettings* s = MainSettings();
  if (!s) return;
  s->PairWindow.Heliocentric = !s->PairWindow.Heliocentric;
  if (A_) A_->SetHeliocentric(s->PairWindow.Heliocentric);
  if (B_) B_->SetHeliocentric(s->PairWindow.Heliocentric);
  // The label follows what the horoscopes report, not the setting; with none loaded it stays
  // empty.
  ShowHelioLabels((A_ && A_->IsHeliocentric()) || (B_ && B_->IsHeliocentric()));
  ApplyPlanetSelection();
}

void TPaarForm::OptionsCommand()
{
  TMainSettings* s = MainSettings();
  if (CurrentPage() != 1 || !s) return;
  TdlgHalbsumme2 dialog(s->Midpoints, this);
  RunHalfSum2Dialog(dialog);
  // Rebuilt whatever way the dialog was left.
  BuildHalfSums();
}

void TPaarForm::PlanetSelectionCommand()
{
  // Only a hook that returns true leads to a rebuild.
  if (PairDialogHooks().PlanetSelection && PairDialogHooks().PlanetSelection(this)) ApplyPlanetSelection();
}

void TPaarForm::AspectOrbCommand()
{
  if (CurrentPage() != 0) return;
  // Until both horoscopes are there, the partner group is offered. The hook's result is not used;
  // the page is rebuilt in any case.
  if (PairDialogHooks().AspectOrbs)
    PairDialogHooks().AspectOrbs(this, A_ && B_ ? AspectGroupFor(A_.get(), B_.get(), false) : static_cast<int>(agPartner));
  UpdateAspectPage();
}

void TPaarForm::PrintPage()
{
  TMainSettings* s = MainSettings();
  if (!A_ || !B_ || !s) return;
  TPrintServer job;
  job.SetPair(A_.get(), B_.get());
  if (!job.BeginJob()) return;
  if (CurrentPage() == 0) {
    job.PrintHeading(6, GetGroupName(AspectGroupFor(A_.get(), B_.get(), false)), 0);
    if (s->AspectLists.Staircase && job.Canvas()) {
      const TPairAspectOptions o = AspectOptions();
      int columns = 0;
      const TLines lines = BuildPairAspectGridLines(*A_, *B_, Titles_, o, columns);
      // Set before Build, which now lays the grid's own lines and stops out for the printer and
      // must leave the box alone.
      Grid_->Printing = true;
      Grid_->Build(*job.Canvas(), lines, o, columns);
      job.PrintTable(Grid_->Lines(), Grid_->Tabs());
      Grid_->Printing = false;
      // Brings back the screen measures. The flag has to be off by now, or Build would not size
      // the box.
      BuildAspects();
    } else {
      job.PrintLines(List_->Lines());
    }
  } else {
    const TMidpointSettings& m = s->Midpoints;
    // The heading carries the dial divisor as a whole number after the tab.
    job.PrintHeading(7, std::string(m.PairView == 3 ? "Summen" : "Halbsummen") + "\t" +
                            std::to_string(static_cast<int>(std::lround(m.AxisOrb))), 9);
    job.PrintLines(HalfSums_->Lines());
  }
}

// --- registration ------------------------------------------------------------------------

void InstallPairWindow()
{
  PairWindowFactory() = [](QMdiArea& area, int firstPage) -> IPairWindow* {
    auto* form = new TPaarForm(nullptr, firstPage);
    // The area becomes the parent, and the window deletes itself on closing, so the pointer
    // returned is not the caller's to free.
    area.addSubWindow(form);
    // The stored place, or on a first start 9/10 of the free area.
    AttachExtBasis(form, 0, 412, "Paar", 0);
    form->show();
    area.setActiveSubWindow(form);
    return form;
  };
}
