// The chart window's methods: the method notebook below the position list,
// the application of its fields, and the mouse (dragging a symbol moves the
// event or birth time; a click picks a point for the page's point field).
#include "chart/graf_form.h"

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "calc/kinds/derived.h"
#include "chart/chart_small_dialogs.h"
#include "chart/layout_elements.h"
#include "chart/my_canvas.h"
#include "chart/planet_rings.h"
#include "chart/tool_icons.h"
#include "core/canvas.h"
#include "core/dialogs.h"
#include "core/format.h"
#include "core/parameter.h"
#include "core/parse.h"
#include "core/settings_display.h"
#include "core/texts.h"
#include "data/ui/settings_dialogs.h"
#include "formula/formula_entry.h"
#include "formula/formula_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// The splitter's height and the margin around a page's group box.
constexpr int kSplitHeight = 6;
// Taken from the class so that the margin used for placing the boxes is the same one that the
// class offers to its other users.
constexpr int kBoxMargin = TGrafForm::kMethodBoxMargin;

// The fields that Enter applies at once.
constexpr std::array<const char*, 10> kEnterFields = {"edDatum0", "edAlter0", "edDatum4",  "edAlter4", "edDatum6",
                                                      "edAlter6", "edPunktRh", "edPunktHS", "edOrbis",  "edRhythmus"};

// Length of each unit in days, in the order of kUnitNames; the two arrays must stay in step. The
// month is a twelfth of the year: 365.2425 / 12 = 30.436875.
constexpr std::array<double, 7> kUnitDays = {365.2425, 30.436875, 7, 1, 1.0 / 24, 1.0 / 1440, 1.0 / 86400};
constexpr std::array<const char*, 7> kUnitNames = {"Jahr", "Monat", "Woche", "Tag", "Stunde", "Minute", "Sekunde"};

// Null when the parameters or their display state are missing. A result that is not null also
// shows that Parameter() exists, which Clock() relies on.
TDisplaySettings* MethodDisplay()
{
  CParameter* settings = Parameter();
  TDisplayState* state = settings ? DisplayStateOf(*settings) : nullptr;
  return state ? &state->Display : nullptr;
}

// Stored units count from 1, so unit 5 is an hour, 1/24 day. A number outside 1 to 7 counts as one
// day.
double UnitDays(int unit) { return unit >= 1 && unit <= 7 ? kUnitDays[static_cast<size_t>(unit - 1)] : 1; }

// The box names an aspect set by the file it is stored in.
std::string AspectSetFileName(const std::string& set) { return set.empty() ? set : set + ".INI"; }

// A reference to the shared clock in the parameters, not a copy: setting it moves the time for all
// users. Parameter() must not be null here.
CEphTime& Clock() { return Parameter()->ClockTime; }

// The value means something only when ok is true. An empty field counts as a failure whatever the
// parser reports, so clearing a field does not write a zero into the settings.
double ReadNumber(const QLineEdit* edit, bool& ok)
{
  int32_t error = 0;
  const double value = StrToFloatChecked(edit->text().trimmed().toStdString(), 0, error, -1e12, 1e12);
  ok = error == 0 && !edit->text().trimmed().isEmpty();
  return value;
}

}  // namespace

// The bar between the list and the method page; dragging it moves the share
// of the two until the next resize shares them anew.
class TSplitBar : public QWidget {
public:
  // Keeps a reference to the form, which must live longer than the bar.
  TSplitBar(TGrafForm& form, QWidget* parent) : QWidget(parent), Form(form)
  {
    setCursor(Qt::SplitVCursor);
    setAutoFillBackground(true);
  }

protected:
  void mousePressEvent(QMouseEvent* event) override
  {
    if (event->button() != Qt::LeftButton) return;
    // Remembers how far below the bar's top edge it was gripped, so that the bar does not jump to
    // the pointer at the first movement.
    Grip = static_cast<int>(event->position().y());
    Pressed = true;
  }
  void mouseMoveEvent(QMouseEvent* event) override
  {
    if (!Pressed) return;
    // The bar moves during the drag, so the pointer is measured in the parent's coordinates.
    // Gripped 2 below its edge with the pointer at 202, the bar's top, and with it the list's
    // height, becomes 200.
    Form.MoveSplitter(mapToParent(event->position().toPoint()).y() - Grip);
  }
  void mouseReleaseEvent(QMouseEvent* event) override
  {
    if (Pressed) Form.MoveSplitter(mapToParent(event->position().toPoint()).y() - Grip);
    Pressed = false;
  }
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, height() - 1, width(), height() - 1);
  }

private:
  TGrafForm& Form;
  int Grip = 0;
  bool Pressed = false;
};

// The fields of the pages, found by their names.
template <class T>
static T* Field(const QWidget* root, const char* name)
{
  // Null when no child has both this name and this type. Many callers use the result untested, so
  // a name must match the one given in BuildMethodPages exactly.
  return root->findChild<T*>(name);
}

// The order of the page calls fixes the indexes 0 to 7 that SetupMethodPage, MethodBox,
// AltDigitKey and PointPick use: 0 is the empty page, 4 the rhythm, 6 and 7 the point aspect for
// one and two horoscopes. A new page belongs at the end.
void TGrafForm::BuildMethodPages()
{
  pnSplit_ = new TSplitBar(*this, pnGrab_);
  pnSplit_->setObjectName("pnSplit");
  pnMethode_ = new QWidget(pnGrab_);
  pnMethode_->setObjectName("pnMethode");
  nbMethode_ = new QStackedWidget(pnMethode_);
  nbMethode_->setObjectName("nbMethode");
  auto page = [this](const char* name) {
    auto* p = new QWidget(nbMethode_);
    p->setObjectName(name);
    nbMethode_->addWidget(p);
    return p;
  };
  // The object name does more than find the field: ctrlMethodeChange chooses its branch by it, so
  // a field with a new name also needs a branch there.
  auto edit = [this](QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (IsEnterField(e)) {
      // Enter applies these through the window's key handling; leaving the
      // field applies only what was typed since.
      e->installEventFilter(this);
      connect(e, &QLineEdit::editingFinished, this, [this, e] {
        // Typing sets the modified mark and setText clears it. Once Enter has applied the field
        // and ctrlMethodeInit has rewritten it, leaving the field does not apply it a second time.
        if (e->isModified()) ctrlMethodeChange(e);
      });
    } else {
      connect(e, &QLineEdit::editingFinished, this, [this, e] { ctrlMethodeChange(e); });
    }
    return e;
  };
  auto check = [this](QWidget* parent, const char* name, const QString& caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    // clicked comes only from the user, while toggled would also answer the setChecked calls of
    // SetupMethodPage and run the change handler while the page is being filled.
    connect(c, &QCheckBox::clicked, this, [this, c] { ctrlMethodeChange(c); });
    return c;
  };
  auto button = [this](QWidget* parent, const char* name, const QString& caption, bool checkable = false) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setCheckable(checkable);
    // A button with an icon shows its caption as a tool tip; without an icon the caption itself
    // stays visible.
    if (const QIcon icon = ChartToolIcon(name); !icon.isNull()) {
      b->setIcon(icon);
      b->setIconSize(QSize(kToolIconSize, kToolIconSize));
      b->setToolTip(caption);
    }
    connect(b, &QToolButton::clicked, this, [this, b] { ctrlMethodeChange(b); });
    return b;
  };
  auto unitBox = [this](QWidget* parent, const char* name) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    for (const char* unit : kUnitNames) c->addItem(unit);
    // activated is sent only for a choice by the user, so setCurrentIndex in the code does not
    // come back as a change.
    connect(c, &QComboBox::activated, this, [this, c] { ctrlMethodeChange(c); });
    return c;
  };

  page("Leer");
  {
    QWidget* p = page("Ereignis_Korrektur");
    auto* box = new QGroupBox("Ereignis", p);
    box->setObjectName("gbErgKorr");
    auto* form = new QFormLayout(box);
    form->addRow("Datum", edit(box, "edDatum0"));
    form->addRow("Alter", edit(box, "edAlter0"));
    form->addRow("Intervall", edit(box, "edIntervall0"));
    form->addRow("Einheit", unitBox(box, "cbEinheit0"));
    auto* row = new QHBoxLayout;
    row->addWidget(button(box, "btPlus0", "&+ : vor"));
    row->addWidget(button(box, "btMinus0", "&- : rück"));
    form->addRow(row);
  }
  {
    QWidget* p = page("Aspekte1");
    auto* box = new QGroupBox("Aspekte", p);
    box->setObjectName("gbAspekte");
    auto* l = new QVBoxLayout(box);
    l->addWidget(check(box, "ckbxAsp41", "Aspekte"));
    auto* file = new QLabel(box);
    file->setObjectName("stAspFile41");
    l->addWidget(file);
    l->addWidget(button(box, "btAspFile41", "Orben"));
  }
  {
    QWidget* p = page("Aspekte2");
    auto* box = new QGroupBox("Aspekte", p);
    box->setObjectName("gbAspekte5");
    auto* l = new QFormLayout(box);
    // The four arrays run in parallel: inner chart, outer chart, and the aspects between the two.
    const char* checks[] = {"ckbxAsp51", "ckbxAsp52", "ckbxAsp53"};
    const char* files[] = {"stAspFile51", "stAspFile52", "stAspFile53"};
    const char* buttons[] = {"btAspFile51", "btAspFile52", "btAspFile53"};
    const char* captions[] = {"Innen", "Aussen", "Innen-Aussen"};
    for (int i = 0; i < 3; ++i) {
      auto* row = new QHBoxLayout;
      row->addWidget(check(box, checks[i], captions[i]));
      auto* file = new QLabel(box);
      file->setObjectName(files[i]);
      row->addWidget(file);
      row->addWidget(button(box, buttons[i], "Orben"));
      l->addRow(row);
    }
  }
  {
    QWidget* p = page("Rhythmus");
    auto* box = new QGroupBox("Rhythmus", p);
    box->setObjectName("gbRhythmus");
    auto* form = new QFormLayout(box);
    form->addRow("Datum", edit(box, "edDatum4"));
    form->addRow("Alter", edit(box, "edAlter4"));
    auto* row = new QHBoxLayout;
    row->addWidget(edit(box, "edRhythmus"));
    row->addWidget(button(box, "sbLR", "L", true));
    row->addWidget(unitBox(box, "cbRhythmus"));
    // The spin button beside the unit box steps through the units.
    auto* up = new QToolButton(box);
    up->setObjectName("sbRhythmusUp");
    up->setArrowType(Qt::UpArrow);
    // The units run from year to second, so the up arrow, with -1, goes to the longer unit.
    connect(up, &QToolButton::clicked, this, [this] { RhythmusStep(-1); });
    auto* down = new QToolButton(box);
    down->setObjectName("sbRhythmusDown");
    down->setArrowType(Qt::DownArrow);
    connect(down, &QToolButton::clicked, this, [this] { RhythmusStep(1); });
    row->addWidget(up);
    row->addWidget(down);
    form->addRow("Rhythmus", row);
    form->addRow("Punkt", edit(box, "edPunktRh"));
  }
  {
    QWidget* p = page("Halbsummen");
    auto* box = new QGroupBox("Halbsummen", p);
    box->setObjectName("gbHalbsumme");
    auto* form = new QFormLayout(box);
    form->addRow("Orbis", edit(box, "edOrbis"));
    form->addRow("Punkt", edit(box, "edPunktHS"));
    form->addRow("Achsen", edit(box, "edAchsen"));
    auto* row = new QHBoxLayout;
    row->addWidget(button(box, "sbInnen", "Innen", true));
    row->addWidget(button(box, "sbAussen", "Aussen", true));
    row->addWidget(button(box, "sbMisch", "Misch", true));
    form->addRow(row);
  }
  {
    QWidget* p = page("P-Aspekt");
    auto* box = new QGroupBox("Punkt-Aspekt", p);
    box->setObjectName("gbPunktAspekt");
    auto* form = new QFormLayout(box);
    form->addRow("Datum", edit(box, "edDatum6"));
    form->addRow("Alter", edit(box, "edAlter6"));
    auto* file = new QLabel(box);
    file->setObjectName("stAspFileP");
    form->addRow(file, button(box, "btAspFileP", "Orben"));
    form->addRow("Punkt", edit(box, "edPunktPA"));
  }
  {
    QWidget* p = page("P-Aspekt2");
    auto* box = new QGroupBox("Punkt-Aspekt", p);
    box->setObjectName("gbPunktAspekt2");
    auto* form = new QFormLayout(box);
    form->addRow(check(box, "ckInnen", "Innen"), button(box, "btAspFileI", "Orben"));
    form->addRow(check(box, "ckAussen", "Aussen"), button(box, "btAspFileA", "Orben"));
    form->addRow("Punkt", edit(box, "edPunktPA7"));
  }
  nbMethode_->setCurrentIndex(0);

  menMethode_ = new QMenu("&Methode", this);
  menMethode_->setObjectName("menMethode");
  // The position gives the method's number: entry 0 is method 1, and so on to 6. Method 0 means
  // none and has no entry.
  const char* names[] = {"menKorrektur", "menEreignis", "menAspekt", "menRhythmus", "menHalbsumme", "menPunktAspekt"};
  const char* captions[] = {"&Korrektur", "&Ereignis", "&Aspekte", "&Rhythmus", "&Halbsummen", "&Punkt-Aspekt"};
  for (int i = 0; i < 6; ++i) {
    QAction* a = menMethode_->addAction(captions[i]);
    a->setObjectName(names[i]);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, i] { MethodeClick(i + 1); });
  }
}

// Searches all pages, not just the one shown.
QWidget* TGrafForm::MethodField(const char* name) const
{
  return nbMethode_->findChild<QWidget*>(name);
}

// The first slot, in order, that holds a THorErgBasis, or null. Its birth time is the base for the
// age fields and the correction.
THorBasis* TGrafForm::FirstDerived() const
{
  for (const auto& h : Slots_)
    if (h && dynamic_cast<THorErgBasis*>(h.get())) return h.get();
  return nullptr;
}

// Choosing the method that is already on switches it off. The page and the menu ticks follow
// first; only then come the extras that single methods need.
void TGrafForm::MethodeClick(int method)
{
  TDisplaySettings* display = MethodDisplay();
  if (!display) return;
  display->Method = static_cast<uint8_t>(display->Method == method ? 0 : method);
  SetupMethodPage();
  SetMethodeItems();
  if (display->Method == 4) {
    // The rhythm method adds its column to the position list. The bit is only set here, so the
    // column stays when the method is switched off.
    display->Columns |= 256;
    FillPositionList();
  }
  if (display->Method == 5) ChooseFunction(2);
  if (display->Method == 6) ChooseFunction(3);
}

// Without a display state the method counts as 0, and no entry is ticked.
void TGrafForm::SetMethodeItems()
{
  const TDisplaySettings* display = MethodDisplay();
  const int method = display ? display->Method : 0;
  const QList<QAction*> items = menMethode_->actions();
  for (int i = 0; i < items.size(); ++i) items[i]->setChecked(i + 1 == method);
}

// Chooses the page by method and number of horoscopes, fills its fields from settings and clock,
// and sets what the mouse does. It has to run again whenever one of these changes, as the enabled
// fields depend on them too.
void TGrafForm::SetupMethodPage()
{
  TDisplaySettings* display = MethodDisplay();
  if (!display || !nbMethode_) return;
  SolarRhythm_ = false;
  // 0 leaves the mouse without effect, 1 lets it drag symbols, 2 lets it pick a point; the cases
  // below set it anew.
  MouseMode_ = 0;
  const int count = HoroscopeCount();
  const bool derived = FirstDerived() != nullptr;
  const int method = display->Method;
  auto clear = [this](const char* name) {
    if (auto* e = Field<QLineEdit>(nbMethode_, name)) e->clear();
  };
  switch (method) {
    case 1:
    case 2: {
      MouseMode_ = 1;
      Field<QGroupBox>(nbMethode_, "gbErgKorr")->setTitle(method == 1 ? "Korrektur" : "Ereignis");
      nbMethode_->setCurrentIndex(1);
      // The correction steps shift a derived chart's birth time and need such a chart; the event
      // steps shift the clock and work without one.
      const bool steps = method == 2 || derived;
      for (const char* name : {"btPlus0", "btMinus0", "cbEinheit0", "edIntervall0"}) MethodField(name)->setEnabled(steps);
      MethodField("edDatum0")->setEnabled(true);
      MethodField("edAlter0")->setEnabled(derived);
      // Without a derived chart the age is not filled in below, so an age from an earlier chart
      // would stay in the field if it were not cleared here.
      for (const char* name : {"edDatum0", "edAlter0", "edIntervall0"}) clear(name);
      ctrlMethodeInit("edDatum0");
      if (derived) ctrlMethodeInit("edAlter0");
      ctrlMethodeInit("edIntervall0");
      // The settings count units from 1, the box counts from 0.
      Field<QComboBox>(nbMethode_, "cbEinheit0")
          ->setCurrentIndex((method == 1 ? display->CorrectionUnit : display->EventUnit) - 1);
      break;
    }
    case 3:
      // Only one or two horoscopes have an aspect page; with any other number the page shown
      // before stays.
      if (count == 1) {
        nbMethode_->setCurrentIndex(2);
        // The bits 64 for a single chart, and 1, 2 and 8 for a pair, are the same ones that
        // ctrlMethodeChange writes.
        Field<QCheckBox>(nbMethode_, "ckbxAsp41")->setChecked(display->AspectFlags & 64);
        Field<QLabel>(nbMethode_, "stAspFile41")->setText(QString::fromStdString(GetAspectFileName(0, 0)));
      } else if (count == 2) {
        nbMethode_->setCurrentIndex(3);
        Field<QCheckBox>(nbMethode_, "ckbxAsp51")->setChecked(display->AspectFlags & 1);
        Field<QCheckBox>(nbMethode_, "ckbxAsp52")->setChecked(display->AspectFlags & 2);
        Field<QCheckBox>(nbMethode_, "ckbxAsp53")->setChecked(display->AspectFlags & 8);
        Field<QLabel>(nbMethode_, "stAspFile51")->setText(QString::fromStdString(GetAspectFileName(0, 0)));
        Field<QLabel>(nbMethode_, "stAspFile52")->setText(QString::fromStdString(GetAspectFileName(1, 1)));
        Field<QLabel>(nbMethode_, "stAspFile53")->setText(QString::fromStdString(GetAspectFileName(0, 1)));
      }
      break;
    case 4:
      MouseMode_ = 2;
      nbMethode_->setCurrentIndex(4);
      MethodField("edAlter4")->setEnabled(derived);
      for (const char* name : {"edDatum4", "edAlter4", "edRhythmus", "sbLR", "edPunktRh"}) ctrlMethodeInit(name);
      Field<QComboBox>(nbMethode_, "cbRhythmus")->setCurrentIndex(display->RhythmUnit - 1);
      SolarRhythm_ = true;
      break;
    case 5:
      MouseMode_ = 2;
      nbMethode_->setCurrentIndex(5);
      for (const char* name : {"edOrbis", "edPunktHS", "edAchsen"}) ctrlMethodeInit(name);
      // The choice between inner, outer and mixed axes needs a second horoscope; with one the
      // buttons are hidden.
      for (const char* name : {"sbInnen", "sbAussen", "sbMisch"}) Field<QToolButton>(nbMethode_, name)->setVisible(count >= 2);
      if (count >= 2) {
        Field<QToolButton>(nbMethode_, "sbInnen")->setChecked(display->MidpointFlags & 1);
        Field<QToolButton>(nbMethode_, "sbAussen")->setChecked(display->MidpointFlags & 2);
        Field<QToolButton>(nbMethode_, "sbMisch")->setChecked(display->MidpointFlags & 8);
      }
      break;
    case 6:
      MouseMode_ = 2;
      if (count == 1) {
        MethodField("edAlter6")->setEnabled(derived);
        ctrlMethodeInit("edDatum6");
        ctrlMethodeInit("edAlter6");
        nbMethode_->setCurrentIndex(6);
        // The group's name, not the set loaded last: the set of the point
        // aspect is loaded again only when it is drawn.
        CAspekte* set = GlobalAspectSet();
        // Groups count from 1 but their names are stored from 0.
        const std::string name = set ? set->GroupSetNames[agPunktAspekt - 1] : std::string();
        Field<QLabel>(nbMethode_, "stAspFileP")
            ->setText(QString::fromStdString(name).toUpper() == kFreeAspectName
                          ? QString("Freier Aspekt")
                          : QString::fromStdString(AspectSetFileName(name)));
        ctrlMethodeInit("edPunktPA");
      } else if (count == 2) {
        nbMethode_->setCurrentIndex(7);
        auto* inner = Field<QCheckBox>(nbMethode_, "ckInnen");
        auto* outer = Field<QCheckBox>(nbMethode_, "ckAussen");
        // Bit 1 stands for the inner chart and bit 2 for the outer one, as the ckInnen branch of
        // ctrlMethodeChange stores them.
        inner->setChecked(display->PointAspectFlags & 1);
        outer->setChecked(display->PointAspectFlags & 2);
        inner->setText(QString::fromStdString(GetAspectFileName(0, 0)));
        outer->setText(QString::fromStdString(GetAspectFileName(1, 1)));
        ctrlMethodeInit("edPunktPA7");
      }
      break;
    default: nbMethode_->setCurrentIndex(0);
  }
  // A box the panel cannot hold takes room from the chart.
  if (pnPositionen_ && !pnPositionen_->isHidden() && pnPositionen_->width() < PanelWidth())
    LayoutChildren();
  else
    pnPositionenResize();
}

bool TGrafForm::IsEnterField(const QObject* object) const
{
  if (!qobject_cast<const QLineEdit*>(object)) return false;
  const QString name = object->objectName();
  return std::any_of(kEnterFields.begin(), kEnterFields.end(), [&](const char* field) { return name == field; });
}

// True means the key was used up. This applies the field that has the focus, and only if it is one
// of the Enter fields; otherwise the key goes on to others.
bool TGrafForm::MethodFieldKey(QKeyEvent& event)
{
  if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
  // The keypad's Enter carries the keypad modifier, which is masked out. Any other modifier leaves
  // the key to the hot keys, such as Alt+Return for the chart settings.
  if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  QWidget* focus = QApplication::focusWidget();
  // Without an active window (offscreen, or while the program is in the
  // background) the window's own focus field counts.
  if (!focus) focus = focusWidget();
  if (!focus || !isAncestorOf(focus) || !IsEnterField(focus)) return false;
  ctrlMethodeChange(focus);
  return true;
}

// Text typed but not yet applied is taken over when the window loses its active state, instead of
// waiting in the field.
void TGrafForm::FormDeactivate()
{
  auto* edit = qobject_cast<QLineEdit*>(focusWidget());
  if (edit && IsEnterField(edit) && edit->isModified()) ctrlMethodeChange(edit);
}

// The group box whose height decides the shares in pnPositionenResize. Null without a method, and
// for the aspect method with neither one nor two horoscopes.
QWidget* TGrafForm::MethodBox() const
{
  const TDisplaySettings* display = MethodDisplay();
  // HoroscopeCount is not a const method, hence the cast.
  const int count = const_cast<TGrafForm*>(this)->HoroscopeCount();
  switch (display ? display->Method : 0) {
    case 1:
    case 2: return Field<QWidget>(nbMethode_, "gbErgKorr");
    case 3: return count == 1 ? Field<QWidget>(nbMethode_, "gbAspekte")
                   : count == 2 ? Field<QWidget>(nbMethode_, "gbAspekte5")
                                : nullptr;
    case 4: return Field<QWidget>(nbMethode_, "gbRhythmus");
    case 5: return Field<QWidget>(nbMethode_, "gbHalbsumme");
    // The two-horoscope page has a box of its own; measuring the page shown
    // keeps its last row from being cut off.
    case 6: return Field<QWidget>(nbMethode_, nbMethode_->currentIndex() == 7 ? "gbPunktAspekt2" : "gbPunktAspekt");
    default: return nullptr;
  }
}

// Stacks list, bar and page from top to bottom. Both heights are limited to the room there is, and
// the page gets the rest: with a height of 400, a list of 250 and a bar of 6 it has 144.
void TGrafForm::SetPanelShares(int listHeight, int splitHeight)
{
  const int width = pnGrab_->width(), height = pnGrab_->height();
  listHeight = std::clamp(listHeight, 0, height);
  splitHeight = std::clamp(splitHeight, 0, height - listHeight);
  lbPositionen_->setGeometry(0, 0, width, listHeight);
  pnSplit_->setGeometry(0, listHeight, width, splitHeight);
  // The bar's visibility also carries meaning: MoveSplitter does nothing while it is hidden.
  pnSplit_->setVisible(splitHeight > 0);
  const int rest = height - listHeight - splitHeight;
  pnMethode_->setGeometry(0, listHeight + splitHeight, width, rest);
  nbMethode_->setGeometry(0, 0, width, rest);
}

// Shares the panel anew by the height the current method's box needs, which discards a position
// the user dragged the bar to.
void TGrafForm::pnPositionenResize()
{
  if (!pnGrab_ || !nbMethode_) return;
  const TDisplaySettings* display = MethodDisplay();
  const int method = display ? display->Method : 0;
  const int height = pnGrab_->height();
  nbMethode_->setVisible(method != 0);
  if (method == 0) {
    SetPanelShares(height - 1, 0);
    return;
  }
  QWidget* box = MethodBox();
  if (!box) {
    // Three horoscopes and the aspect method: the shares stay as they were.
    SetPanelShares(lbPositionen_->height(), pnSplit_->isVisible() ? kSplitHeight : 0);
    return;
  }
  // Every box stands at the page's top left, as wide as the panel lets it
  // (its fields give way down to what they need), cut to the height it needs.
  for (int page = 1; page < nbMethode_->count(); ++page)
    for (auto* b : nbMethode_->widget(page)->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
      // The width follows the panel less both margins, but does not fall below the box's minimum;
      // the height is what its contents ask for.
      b->setGeometry(kBoxMargin, kBoxMargin, std::max(b->minimumSizeHint().width(), pnGrab_->width() - 2 * kBoxMargin),
                     b->sizeHint().height());
    }
  // The box's x serves as the margin below it as well, so the sum is top margin, box height and
  // bottom margin.
  const int needed = box->y() + box->x() + box->height();
  // With a height of 400 and 150 needed, the list gets 400 - 6 - 150 = 244 above a bar of 6. If
  // the box does not fit, list and bar vanish and the page takes the whole panel.
  if (needed < height - kSplitHeight)
    SetPanelShares(height - kSplitHeight - needed, kSplitHeight);
  else
    SetPanelShares(0, 0);
}

// Keeps the whole bar inside the panel, so it can still be gripped at either end.
void TGrafForm::MoveSplitter(int listHeight)
{
  if (!pnSplit_->isVisible()) return;
  SetPanelShares(std::clamp(listHeight, 0, pnGrab_->height() - kSplitHeight), kSplitHeight);
}

// An empty text when there is no aspect set or the group lies outside the known ones, so a label
// can show the result directly.
std::string TGrafForm::GetAspectFileName(int i, int j)
{
  CAspekte* set = GlobalAspectSet();
  if (!set) return {};
  // Groups count from 1 ("Radix"), their set names from 0.
  const int group = GetAspectGroup(i, j);
  if (group < 1 || group > CAspekte::kGroupCount) return {};
  return AspectSetFileName(set->GroupSetNames[static_cast<size_t>(group - 1)]);
}

// Equal numbers mean the aspects within one chart, and the second horoscope is then passed as
// null.
int TGrafForm::GetAspectGroup(int i, int j)
{
  return AspectGroupFor(GetChartHoroscope(i), i == j ? nullptr : GetChartHoroscope(j), false);
}

// Rewrites only the fields that depend on the clock. A full SetupMethodPage would also reset the
// rest, such as an interval being typed.
void TGrafForm::ShowClockInMethodPage()
{
  TDisplaySettings* display = MethodDisplay();
  if (!display || !nbMethode_) return;
  const bool derived = FirstDerived() != nullptr;
  switch (display->Method) {
    case 1:
    case 2:
      ctrlMethodeInit("edDatum0");
      if (derived) ctrlMethodeInit("edAlter0");
      break;
    case 4:
      for (const char* name : {"edDatum4", "edAlter4", "edPunktRh"}) ctrlMethodeInit(name);
      break;
    case 6:
      // The page for two horoscopes has no date or age field.
      if (HoroscopeCount() == 1) {
        ctrlMethodeInit("edDatum6");
        ctrlMethodeInit("edAlter6");
      }
      break;
    default: break;
  }
}

// Carries one value from settings or clock into its field, the opposite way to ctrlMethodeChange,
// which calls it after an entry so that the field shows what was accepted. Names it does not know,
// and an age without a derived chart, change nothing.
void TGrafForm::ctrlMethodeInit(const char* name)
{
  const std::string field = name;
  TDisplaySettings* display = MethodDisplay();
  CParameter* settings = Parameter();
  auto* edit = Field<QLineEdit>(nbMethode_, name);
  if (!display || !settings) return;
  auto set = [edit](const std::string& text) {
    if (edit) edit->setText(QString::fromStdString(text));
  };
  // The prefix covers the date fields of all pages, which show the same clock; the digit at the
  // end only tells the pages apart.
  if (field.starts_with("edDatum")) {
    set(Clock().GetDateText(4));
  } else if (field.starts_with("edAlter")) {
    // Age is the distance in days divided by 365.25. A birth at 2451545 and a clock at 2455197.5
    // are 3652.5 days apart, which shows as 10.00.
    if (THorBasis* first = FirstDerived())
      set(FormatFloatDot(0, 2, (Clock().GetJulianDay() - first->GetBirthTime().GetJulianDay()) / 365.25));
  } else if (field == "edIntervall0") {
    set(FormatFloatDot(0, 1, std::fabs(display->Method == 1 ? display->CorrectionStep : display->EventStep)));
  } else if (field == "edOrbis") {
    set(FormatEngineering(settings->Main.Midpoints.Orb));
  } else if (field == "edRhythmus") {
    set(FormatExactDecimal(display->RhythmNumber));
  } else if (field == "edAchsen") {
    set(std::to_string(std::lround(settings->Main.Midpoints.AxisOrb)));
  } else if (field == "edPunktHS" || field == "edPunktPA" || field == "edPunktPA7") {
    set(settings->Main.Midpoints.Formula);
  } else if (field == "sbLR") {
    auto* b = Field<QToolButton>(nbMethode_, "sbLR");
    // A sign of -1 is the pressed button with the letter R, 1 the released one with L.
    b->setChecked(display->RhythmSign == -1);
    b->setText(b->isChecked() ? "R" : "L");
  } else if (field == "edPunktRh" && display->Method == 4 && Slots_[0]) {
    double value = THorBasis0::RhythmLongitude(Slots_[0].get(), display->RhythmSign, Clock().GetJulianDay());
    // fmod keeps the sign, so a negative longitude needs a full turn added: -30 becomes 330.
    value = std::fmod(value, 360.0);
    if (value < 0) value += 360;
    set(FormatZodiacPos(1, 0, value));
  }
}

// The common handler for the fields, buttons and mouse picks. The branch chosen by the sender's
// name stores the entry, restores the field's text and sets a code: 1 for a moved clock, 2 for a
// new birth time, 5 for a redraw, 7 for the rhythm. With code 0 ApplyMethodChange does nothing.
void TGrafForm::ctrlMethodeChange(QObject* sender)
{
  TDisplaySettings* display = MethodDisplay();
  CParameter* settings = Parameter();
  if (!display || !settings || !sender) return;
  const std::string name = sender->objectName().toStdString();
  int code = 0, detail = 0;
  auto* edit = qobject_cast<QLineEdit*>(sender);
  auto select = [edit] {
    if (edit && edit->hasFocus()) edit->selectAll();
  };
  THorBasis* first = FirstDerived();
  const int method = display->Method;

  if (name.starts_with("edDatum")) {
    // The digit after the prefix links the date and age fields of one page: "edDatum4" gives "4"
    // and so "edAlter4".
    const std::string pair = name.substr(7);
    const std::string text = edit->text().trimmed().toStdString();
    if (text == "A" || text == "a") {
      Clock().SetTodayFrom(QDateTime::currentDateTime());
      code = 1;
    } else {
      double jd = 0;
      int32_t error = 0;
      uint8_t calendar = 0;
      bool twoDigitYear = false, gregorianChosen = false;
      DateTextToJDCal(text, jd, calendar, error, twoDigitYear, gregorianChosen);
      // Julian days change at noon; adding a half before floor makes whole numbers of calendar
      // days. Typing the day already set is therefore no change and causes no recalculation.
      if (error == 0 && std::floor(jd + 0.5) != std::floor(Clock().GetJulianDay0h() + 0.5)) {
        const double hour = Clock().GetJulianDay() - Clock().GetJulianDay0h();
        // The calendar goes first so that the new day is written in it; the
        // Julian day itself is set afterwards and stays as computed.
        if (calendar != 0) Clock().SetCalendar(calendar);
        // Only the day is replaced. With 2451544.5 typed and an hour part of 0.25 the clock
        // becomes 2451545 - 0.5 + 0.25 = 2451544.75.
        Clock().SetJulianDay(std::floor(jd + 0.5) - 0.5 + hour);
        code = 1;
      }
    }
    // Runs after a failed entry as well, and then puts the clock's own date back into the field.
    ctrlMethodeInit(("edDatum" + pair).c_str());
    ctrlMethodeInit(("edAlter" + pair).c_str());
    select();
  } else if (name.starts_with("edAlter")) {
    if (!first) return;
    bool ok = false;
    const double age = ReadNumber(edit, ok);
    if (ok) {
      const double moment = first->GetBirthTime().GetJulianDay() + age * 365.25;
      // The age is shown with two decimals, and rounding it can shift the moment by up to 0.005 *
      // 365.25 = 1.83 days. The limit of 1.9 keeps an unchanged age from moving the clock.
      if (std::fabs(moment - Clock().GetJulianDay()) > 1.9) {
        Clock().SetJulianDay(moment);
        code = 1;
        ctrlMethodeInit(("edDatum" + name.substr(7)).c_str());
      }
    }
    ctrlMethodeInit(name.c_str());
    select();
  } else if (name == "edIntervall0") {
    bool ok = false;
    const double value = ReadNumber(edit, ok);
    // Steps must be positive, since the direction comes from the plus and minus buttons. A refused
    // value is replaced by the stored one in the next line.
    if (ok && value > 0.05) (method == 1 ? display->CorrectionStep : display->EventStep) = value;
    ctrlMethodeInit("edIntervall0");
    select();
  } else if (name == "cbEinheit0") {
    const int index = static_cast<QComboBox*>(sender)->currentIndex();
    (method == 1 ? display->CorrectionUnit : display->EventUnit) = static_cast<uint8_t>(index + 1);
  } else if (name == "btPlus0" || name == "btMinus0") {
    const int s = name == "btPlus0" ? 1 : -1;
    // The correction moves the birth time and leaves the clock alone; the event method does the
    // reverse.
    if (method == 1) {
      if (!first) return;
      // The new time is worked out once, from the first derived chart, and then given to every
      // derived slot, so they end with the same birth time. A step of 2 in unit 6 moves it by
      // 2/1440 day.
      const double birth = first->GetBirthTime().GetJulianDay() + s * display->CorrectionStep * UnitDays(display->CorrectionUnit);
      for (auto& h : Slots_)
        if (h && dynamic_cast<THorErgBasis*>(h.get())) {
          // Changes a copy and hands it back, so that everything but the moment stays as the chart
          // had it.
          CEphTime time = h->GetBirthTime();
          time.SetJulianDay(birth);
          h->SetBirthTime(time);
        }
      code = 2;
    } else {
      Clock().SetJulianDay(Clock().GetJulianDay() + s * display->EventStep * UnitDays(display->EventUnit));
      code = 1;
      ctrlMethodeInit("edDatum0");
      ctrlMethodeInit("edAlter0");
    }
  } else if (name.starts_with("ckbxAsp")) {
    const uint8_t bit = name == "ckbxAsp41" ? 64 : name == "ckbxAsp51" ? 1 : name == "ckbxAsp52" ? 2 : 8;
    const uint8_t before = display->AspectFlags;
    if (static_cast<QCheckBox*>(sender)->isChecked())
      display->AspectFlags |= bit;
    else
      display->AspectFlags &= static_cast<uint8_t>(~bit);
    if (display->AspectFlags != before) code = 5;
  } else if (name == "ckInnen" || name == "ckAussen") {
    // The two boxes add up to a number from 0 to 3, and 3 means both are ticked.
    const uint8_t value = static_cast<uint8_t>(Field<QCheckBox>(nbMethode_, "ckInnen")->isChecked() +
                                               2 * Field<QCheckBox>(nbMethode_, "ckAussen")->isChecked());
    if (value != display->PointAspectFlags) code = 5;
    display->PointAspectFlags = value;
  } else if (name == "btAspFileP") {
    TdlgPunktAspekt dialog(this);
    if (dialog.Execute() == mrOk) {
      SetupMethodPage();
      // Groups count from 1, so 0 names none of them.
      if (CAspekte* set = GlobalAspectSet()) set->CurrentGroup = 0;
    }
    code = 5;
  } else if (name == "sbAspOrb") {
    // Picks the group whose orbs are edited by the aspects being drawn: those between the charts
    // first, then the outer, then the inner ones. If a pair has none of them on, the ones between
    // the charts are switched on, so the dialog's changes have lines to show on.
    int group = GetAspectGroup(0, 0);
    if (HoroscopeCount() >= 2) {
      if (display->AspectFlags & 8) {
        group = GetAspectGroup(0, 1);
      } else if (display->AspectFlags & 2) {
        group = GetAspectGroup(1, 1);
      } else if (!(display->AspectFlags & 1)) {
        display->AspectFlags |= 8;
        group = GetAspectGroup(0, 1);
      }
    }
    ShowAspectOrbDialog(static_cast<uint8_t>(group), [this] { RedrawAspectLines(); });
    // This branch and the next redraw in any case, as the dialog works on the aspect sets and
    // gives no sign here whether it changed them.
    code = 5;
  } else if (name.starts_with("btAspFile")) {
    // "btAspFileP" has the same prefix and is caught by its own branch above; the order of the two
    // must stay.
    int group = 0;
    if (name == "btAspFile52" || name == "btAspFileA") group = GetAspectGroup(1, 1);
    else if (name == "btAspFile53") group = GetAspectGroup(0, 1);
    else if (name != "btAspFileP") group = GetAspectGroup(0, 0);
    ShowAspectOrbDialog(static_cast<uint8_t>(group), [this] { RedrawAspectLines(); });
    if (CAspekte* set = GlobalAspectSet()) set->CurrentGroup = 0;
    SetupMethodPage();
    code = 5;
  } else if (method == 5 && (name == "sbInnen" || name == "sbAussen" || name == "sbMisch")) {
    // The pressed buttons add up as bits: Innen and Misch together give 1 + 8 = 9.
    const uint8_t value = static_cast<uint8_t>(Field<QToolButton>(nbMethode_, "sbInnen")->isChecked() +
                                               2 * Field<QToolButton>(nbMethode_, "sbAussen")->isChecked() +
                                               8 * Field<QToolButton>(nbMethode_, "sbMisch")->isChecked());
    if (value != display->MidpointFlags) code = 5;
    display->MidpointFlags = value;
  } else if (method == 5 && name == "edOrbis") {
    bool ok = false;
    const double value = ReadNumber(edit, ok);
    // An orb of 0 is allowed here, while the axis orb below must be greater than 0.
    if (ok && value >= 0 && value != settings->Main.Midpoints.Orb) {
      settings->Main.Midpoints.Orb = value;
      code = 5;
    }
    ctrlMethodeInit("edOrbis");
    select();
  } else if (method == 5 && name == "edAchsen") {
    bool ok = false;
    const double value = ReadNumber(edit, ok);
    if (ok && value > 0 && value != settings->Main.Midpoints.AxisOrb) {
      settings->Main.Midpoints.AxisOrb = value;
      code = 5;
    }
    ctrlMethodeInit("edAchsen");
    FillPositionList();
  } else if (method == 4 && name == "sbLR") {
    // The button's state counts as 0 or 1, so 1 - 2 * 1 = -1 when pressed and 1 when released.
    display->RhythmSign = static_cast<int8_t>(1 - 2 * Field<QToolButton>(nbMethode_, "sbLR")->isChecked());
    ctrlMethodeInit("sbLR");
    ctrlMethodeInit("edPunktRh");
    code = 7;
    detail = 1;
  } else if (method == 4 && name == "edRhythmus") {
    // A count of time units, typed with a comma or a point; the sign gives
    // the direction. The bounds of the settings file: a house divided more
    // finely draws no more than a blur, and far beyond it freezes the chart.
    const std::optional<double> typed = ReadDecimalText(edit->text().toStdString());
    const bool ok = typed.has_value();
    double value = typed.value_or(0);
    if (ok && std::fabs(value) >= 0.1 && std::fabs(value) <= kMaxRhythmUnits && value != display->RhythmNumber) {
      // A minus turns the direction round and is not stored: with L shown, -5 switches to R and
      // leaves 5 as the number.
      if (value < 0) {
        auto* lr = Field<QToolButton>(nbMethode_, "sbLR");
        lr->setChecked(!lr->isChecked());
        display->RhythmSign = static_cast<int8_t>(1 - 2 * lr->isChecked());
        ctrlMethodeInit("sbLR");
        value = -value;
      }
      if (value != display->RhythmNumber) {
        display->RhythmNumber = value;
        code = 7;
        detail = 1;
      }
    }
    ctrlMethodeInit("edRhythmus");
  } else if (method == 4 && name == "cbRhythmus") {
    auto* box = static_cast<QComboBox*>(sender);
    // Without a selection the box goes back to the stored unit; otherwise the unit is stored,
    // counted from 1.
    if (box->currentIndex() < 0)
      box->setCurrentIndex(display->RhythmUnit - 1);
    else
      display->RhythmUnit = static_cast<uint8_t>(box->currentIndex() + 1);
    code = 7;
    detail = 2;
  } else if (method == 4 && name == "edPunktRh") {
    double value = 0;
    int error = 0;
    EvalFormelReported(edit->text().toStdString(), GetChartHoroscope(0), GetChartHoroscope(1), nullptr, nullptr, value,
                       error);
    const double current =
        THorBasis0::RhythmLongitude(Slots_[0].get(), display->RhythmSign, Clock().GetJulianDay());
    // Brings the distance into the range from -180 to 180, so that positions on both sides of 0
    // degrees compare as near: 10 against 350 gives -340 and then 20.
    double difference = std::fmod(value - current, 360.0);
    if (difference >= 180) difference -= 360;
    if (difference < -180) difference += 360;
    // A faulty formula or a point that is already reached leaves the clock alone and restores the
    // text.
    if (error != 0 || std::fabs(difference) < 0.0001) {
      ctrlMethodeInit("edPunktRh");
    } else {
      MainWindow().SyncTotalListPosition(display->HarmonicDivisor, value);
      Clock().SetJulianDay(THorBasis0::RhythmDate(Slots_[0].get(), value));
      ctrlMethodeInit("edDatum4");
      // The date step moves the clock back to that day, keeping its hour.
      auto* date = Field<QLineEdit>(nbMethode_, "edDatum4");
      // The date branch acts only when the typed day differs from the clock's. The field already
      // holds the new day, so the clock is put one day back first; the nested call then restores
      // that day and applies it with code 1.
      Clock().SetJulianDay(Clock().GetJulianDay() - 1);
      ctrlMethodeChange(date);
      // The nested call has already run ApplyMethodChange.
      return;
    }
  } else if (name == "edPunktHS" || name == "edPunktPA" || name == "edPunktPA7") {
    const std::string text = edit->text().toStdString();
    // The three point fields share one formula in the settings, so an unchanged text causes no
    // evaluation and no redraw.
    if (text != settings->Main.Midpoints.Formula) {
      double value = 0;
      int error = 0;
      EvalFormelReported(text, GetChartHoroscope(0), GetChartHoroscope(1), nullptr, nullptr, value, error);
      // Text and value are stored together, and only when the formula evaluates to zero or more.
      // Otherwise the stored formula comes back into the field.
      if (error == 0 && value >= 0) {
        settings->Main.Midpoints.Formula = text;
        settings->Main.Midpoints.FormulaValue = value;
        code = 5;
        MainWindow().SyncTotalListPosition(display->HarmonicDivisor, value);
      }
    }
    ctrlMethodeInit(name.c_str());
    select();
  }
  ApplyMethodChange(code, detail);
}

// Carries a stored change into horoscopes, chart and list. What the codes need differs: a new time
// must reach the horoscopes first, code 5 only redraws, and code 7 recomputes before it decides
// what to draw.
void TGrafForm::ApplyMethodChange(int code, int detail)
{
  TDisplaySettings* display = MethodDisplay();
  CParameter* settings = Parameter();
  if (!display || !settings) return;
  bool changed = false;
  if (code == 1) {
    CEphTime& clock = Clock();
    // Held back because the zone of the clock is changed twice below; setting it again after each
    // change keeps the clock at the same moment.
    const double jd = clock.GetJulianDay();
    const bool zone = settings->Main.Clock.TransitsUseClockZone;
    // The horoscopes receive the time in the clock's own zone if the settings ask for it,
    // otherwise in GMT. After the loop the clock itself is in GMT again.
    clock.SetZoneOffset(zone ? settings->Main.Clock.ZoneOffset : 0);
    clock.SetZoneName(zone ? settings->Main.Clock.ZoneName : std::string("GMT"));
    clock.SetJulianDay(jd);
    for (auto& h : Slots_) {
      if (!h) continue;
      // A slot with a derived kind takes the time itself, while another only hands it on to the
      // horoscopes linked with it. Only the first case counts as a change at once.
      if (h->DerivedKind != 0) {
        h->SetTime(clock);
        changed = true;
      } else {
        h->PassTimeToLinked(clock);
      }
      // Planets are recomputed only while no slot has reported a change; after the first one this
      // test is skipped for the rest.
      if (!changed) changed = h->RecomputePlanets(cwCurrentTime);
    }
    clock.SetZoneOffset(0);
    clock.SetZoneName("GMT");
    clock.SetJulianDay(jd);
    if (changed) {
      RefreshViews();
    }
  } else if (code == 2) {
    RefreshViews();
  } else if (code == 5) {
    // The whole chart: lines drawn over the old picture would keep the
    // strokes of aspects that are no longer drawn.
    DrawChart();
    // The side windows draw the chart functions too: they follow at once,
    // or, while the mouse picks a point, when it lets go.
    if (MouseState_ == 0)
      OthersStale_ = true;
    else
      MainWindow().RefreshOpenWindows(this);
  } else if (code == 7) {
    for (auto& h : Slots_)
      if (h && !changed) changed = h->RecomputePlanets(cwCurrentTime);
    if (detail == 3) changed = false;
    // Detail 1 means a new number or direction, 2 a new unit. Rhythm display 2 is redrawn for
    // either; another display that is on needs detail 1 or changed planets.
    if (changed || (display->RhythmDisplay != 0 && detail == 1) || display->RhythmDisplay == 2) DrawChart();
    // Bit 256 is the rhythm column that MethodeClick switches on; the list depends on the rhythm
    // only while it is shown.
    if (changed || (display->Columns & 256)) FillPositionList();
  }
  // The point reached at the clock's time follows from clock, birth time and rhythm alike, so each
  // of these codes rewrites it.
  if (display->Method == 4 && (code == 1 || code == 2 || code == 7)) ctrlMethodeInit("edPunktRh");
}

// Stops at the first and last unit. setCurrentIndex does not send activated, so the handler is
// called here by hand.
void TGrafForm::RhythmusStep(int step)
{
  auto* box = Field<QComboBox>(nbMethode_, "cbRhythmus");
  const int index = box->currentIndex();
  if (index < 0)
    box->setCurrentIndex(0);
  else
    box->setCurrentIndex(std::clamp(index + step, 0, box->count() - 1));
  ctrlMethodeChange(box);
}

// Digits 1 to 3 count as used even when no button belongs to them, so the key does not go on
// elsewhere. The chart function counts as well as the page: the orbs can be reached while another
// method page, or none, is shown.
bool TGrafForm::AltDigitKey(int digit)
{
  const TDisplaySettings* display = MethodDisplay();
  if (!display || digit < 1 || digit > 3) return false;
  const int count = HoroscopeCount();
  const int page = nbMethode_->currentIndex();
  const int function = display->Function;
  const char* button = nullptr;
  if (count == 1 && (page == 2 || function == 1)) {
    if (digit == 1) button = "btAspFile41";
  } else if (count == 2 && (page == 3 || function == 1)) {
    button = digit == 1 ? "btAspFile51" : digit == 2 ? "btAspFile52" : "btAspFile53";
  } else if (count == 1 && (page == 6 || function == 3)) {
    if (digit == 1) button = "btAspFileP";
  } else if (count == 2 && (page == 7 || function == 3)) {
    if (digit == 1) button = "btAspFileI";
    if (digit == 2) button = "btAspFileA";
  }
  // Calls the handler directly, as if the button had been clicked, also when its page is hidden.
  if (button) ctrlMethodeChange(MethodField(button));
  return true;
}

// --- Mouse --------------------------------------------------------------------

void TGrafForm::WithPickCanvas(const std::function<void(TMyCanvas&)>& action)
{
  // Before the first drawing there is no picture, and the action is not run.
  if (Picture_.isNull()) return;
  TCanvas canvas(Picture_);
  TMyCanvas my(canvas);
  const int m = Margin();
  // Picking works only if this places the wheel exactly as it was drawn: the margin m around
  // ChartSize_ pixels, 4800 units across, with the origin then moved to the centre.
  my.SetMapping(m, m, m + ChartSize_, m + ChartSize_, 0, 0, 4800, 4800);
  my.SetOrigin(2400, 2400);
  my.BackgroundColour = PickBackground();
  // Something else may have been painted since, so the state kept from drawing the first wheel is
  // put back before anything is picked or drawn.
  PainterState() = WheelStates_[0];
  // The hit list points to a canvas on this stack frame, so the pointer must be cleared again
  // before the method ends.
  HitList_.Canvas = &my;
  action(my);
  HitList_.Canvas = nullptr;
  PaintBox_->update();
}

void TGrafForm::DrawDragCopy(int mode)
{
  // While a drag starts there may be no source yet, and the picked object then takes its place.
  auto* source = dynamic_cast<TGrafPlanObject*>(HitList_.DragSource ? HitList_.DragSource : HitList_.Picked);
  if (!source) return;
  WithPickCanvas([&](TMyCanvas& canvas) {
    CPlanetDef ring;
    // Mode 3 touches only the copy and is used at its old place before a move. The other modes
    // paint the source and, if there is one, the copy at its present place.
    if (mode != 3) PaintDragSymbol(1, canvas, ring, source->PointIndex, source->Item);
    if (HitList_.DragCopy) PaintDragSymbol(mode == 3 ? 3 : 2, canvas, ring, source->PointIndex, HitList_.DragCopy->Item);
  });
}

// State 0 means the button is held and 2 that it is up. The place is stored before the action,
// because the hit list reads it when it picks.
void TGrafForm::MouseDown(const QPoint& p)
{
  MouseState_ = 0;
  HitList_.MouseX = p.x();
  HitList_.MouseY = p.y();
  if (MouseMode_ == 1) DragStart();
  if (MouseMode_ == 2) PointPick();
}

// Moves count only between press and release. In picking mode the point is chosen anew with each
// move, so the chart follows the pointer.
void TGrafForm::MouseMove(const QPoint& p)
{
  if (MouseState_ != 0) return;
  HitList_.MouseX = p.x();
  HitList_.MouseY = p.y();
  if (MouseMode_ == 1) DragMove();
  if (MouseMode_ == 2) PointPick();
}

void TGrafForm::MouseUp(const QPoint& p)
{
  MouseState_ = 2;
  HitList_.MouseX = p.x();
  HitList_.MouseY = p.y();
  if (MouseMode_ == 1) DragEnd();
  // The refresh of the other windows, put off by ApplyMethodChange during picking, is made up for
  // once here; exchange clears the mark before the call.
  if (std::exchange(OthersStale_, false)) MainWindow().RefreshOpenWindows(this);
}

void TGrafForm::DragStart()
{
  WithPickCanvas([this](TMyCanvas&) { HitList_.PickObject(); });
  HitList_.Dragging = false;
  // Only planet symbols can be dragged; any other object, or none, leaves Dragging false.
  if (!dynamic_cast<TGrafPlanObject*>(HitList_.Picked)) return;
  HitList_.BeginDrag();
  DrawDragCopy(1);
}

void TGrafForm::DragMove()
{
  // A press beside a symbol is not lost: each further move tries again, so the first symbol the
  // pointer reaches is taken.
  if (!HitList_.Dragging) {
    DragStart();
    return;
  }
  WithPickCanvas([this](TMyCanvas&) { HitList_.PickObject(); });
  // Leaving the wheel counts as letting go, with the question for the target following as usual.
  if (HitList_.Outside) {
    DragEnd();
    HitList_.EndDrag();
    return;
  }
  // The order matters: the copy is first treated at its old place, then moved, then painted at the
  // new one.
  DrawDragCopy(3);
  WithPickCanvas([this](TMyCanvas&) { HitList_.MoveDragCopy(); });
  DrawDragCopy(2);
}

// Closes the drag and hands its result to AskDragTarget. With any method but correction and event
// the drag has no meaning and the chart is simply redrawn.
void TGrafForm::DragEnd()
{
  if (!HitList_.Dragging) return;
  TDisplaySettings* display = MethodDisplay();
  const int method = display ? display->Method : 0;
  if (method != 1 && method != 2) {
    HitList_.EndDrag();
    DrawChart();
    return;
  }
  auto* source = dynamic_cast<TGrafPlanObject*>(HitList_.DragSource);
  // Two different numbers share the name PointIndex: the one in Item is the planet's index in the
  // table, the object's own is the ring.
  const int position = source ? source->Item.PointIndex : 0;
  const int ring = source ? source->PointIndex : 1;
  const CParameter* settings = Parameter();
  std::string name = settings ? PlanetShort(settings->PlanetTable[static_cast<size_t>(position)]) : std::string();
  // The suffix tells the formula that the point belongs to the second ring.
  if (ring > 1) name += ".C";
  // Name and longitude are taken before EndDrag closes the drag they come from, and are passed on
  // as copies.
  const double longitude = HitList_.PickLongitude;
  HitList_.EndDrag();
  // The prompt runs after the mouse event, never inside it.
  QPointer<TGrafForm> self(this);
  QMetaObject::invokeMethod(
      this, [self, name, method, longitude] {
        if (self) self->AskDragTarget(name, method, longitude);
      },
      Qt::QueuedConnection);
}

// Offers the dropped position for editing, then searches the time at which the point stands there.
// Each way out that finds no time redraws the chart, which removes the drag symbols from the
// picture.
void TGrafForm::AskDragTarget(const std::string& name, int method, double longitude)
{
  const std::string methodText = method == 1 ? "Korrektur" : "Ereignis";
  IScriptPrompts* prompts = ScriptPrompts();
  const std::string answer =
      prompts ? prompts->InputExecute("Methode \"" + methodText + "\"; setze " + name + " auf :|" +
                                      FormatZodiacPos(1, 0, longitude))
              : std::string();
  if (answer.empty()) {
    DrawChart();
    return;
  }
  double value = 0;
  int error = 0;
  // Serves only as a check that the answer can be evaluated; the search below works with the text,
  // not with this value.
  EvalFormelReported(answer, GetChartHoroscope(0), GetChartHoroscope(1), nullptr, nullptr, value, error);
  if (error != 0) {
    DrawChart();
    return;
  }
  // A position typed to the second holds a double quote, which a formula
  // reads as the start of a text: the search takes its value in degrees.
  std::string target = answer;
  double position = 0;
  int32_t positionError = 0;
  ParseZodiacPosText(answer, position, positionError);
  if (positionError == 0) {
    char degrees[40];
    // A position of 15.5 degrees becomes "15.500000000". An answer that is not a zodiac position,
    // such as a formula, is kept as typed.
    std::snprintf(degrees, sizeof degrees, "%.9f", position);
    target = degrees;
  }
  bool found = false;
  {
    // The window stays while the search lets events through.
    Searching_ = true;
    // The search gets the difference of target and point as one formula, with the method telling
    // it which time to vary. Its callback shows the progress and lets events through, which is why
    // Searching_ is set around the call.
    found = SearchFormelTime(GetChartHoroscope(0), GetChartHoroscope(1), target + "-" + name, method,
                             [](int, const std::string& text) {
                               MainWindow().ShowStatusText(text);
                               MainWindow().ProcessMessages();
                             });
    Searching_ = false;
  }
  if (found) {
    // The fields of all pages are refreshed, not just those shown, since another page may be
    // opened next.
    for (const char* field : {"edDatum0", "edAlter0", "edDatum4", "edAlter4", "edDatum6", "edAlter6"})
      ctrlMethodeInit(field);
    RefreshViews();
  } else {
    ConfirmBox(name + " kann nicht auf " + answer + " geschoben werden (Methode " + methodText + "!)",
               mtInformation, mbOK);
    DrawChart();
  }
  MainWindow().ShowStatusText("");
}

// Puts the point under the mouse into the point field of the current page and applies it as if it
// had been typed. Pages without such a field ignore the mouse.
void TGrafForm::PointPick()
{
  const char* field = nullptr;
  switch (nbMethode_->currentIndex()) {
    case 4: field = "edPunktRh"; break;
    case 5: field = "edPunktHS"; break;
    case 6: field = "edPunktPA"; break;
    case 7: field = "edPunktPA7"; break;
    default: return;
  }
  WithPickCanvas([this](TMyCanvas&) { HitList_.PickObject(); });
  auto* edit = Field<QLineEdit>(nbMethode_, field);
  // A symbol gives its name, so the formula keeps following that planet; a free place inside the
  // wheel gives its fixed longitude. Outside, the field keeps its text.
  if (auto* picked = dynamic_cast<TGrafPlanObject*>(HitList_.Picked)) {
    const CParameter* settings = Parameter();
    std::string name = settings ? PlanetShort(settings->PlanetTable[picked->Item.PointIndex]) : std::string();
    if (picked->PointIndex == 2) name += ".C";
    edit->setText(QString::fromStdString(name));
    HitList_.Picked = nullptr;
  } else if (!HitList_.Outside) {
    edit->setText(QString::fromStdString(FormatZodiacPos(1, 0, HitList_.PickLongitude)));
  }
  // The handler compares with the stored value, so moving the mouse over the same point again
  // causes no new drawing.
  ctrlMethodeChange(edit);
}
