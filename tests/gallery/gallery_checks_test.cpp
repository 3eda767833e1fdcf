// The gallery's eyes: each fault a user would see in a window is reported,
// and a window laid out by Qt's own layouts passes.
#include "gallery_checks.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A drawing of the program's own that fills the part of its height given.
class TDrawing : public QWidget {
public:
  // Declares no Q_OBJECT, so the meta-object reports this class as a plain QWidget; only the
  // run-time type tells it from one of Qt's own widgets.
  explicit TDrawing(double filled, QWidget* parent) : QWidget(parent), Filled_(filled) {}

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // At a height of 240 and 0.6 filled, h is 144 and the last line starts at y = 140 and ends at
    // 145. The bottom third, from 160 on, stays plain white while the two above it hold lines.
    // With 0.0 no line is drawn at all.
    const int h = static_cast<int>(height() * Filled_);
    for (int y = 0; y < h; y += 7) p.drawLine(0, y, width(), y + 5);
  }

private:
  double Filled_;
};

// Returned hidden, so that a case can add its widgets before the first show. The fixed rectangles
// in the cases are chosen against this size of 400 by 300.
std::unique_ptr<QWidget> Window()
{
  auto w = std::make_unique<QWidget>();
  w->resize(400, 300);
  return w;
}

// The pending events are run so that layouts and paints are done before a check reads geometry or
// pixels.
void Shown(QWidget& w)
{
  w.show();
  QApplication::processEvents();
}

struct TCase {
  const char* Name;
  // Gets the still hidden window and must give it each widget as parent, since the window is what
  // deletes them.
  std::function<void(QWidget&)> Build;
  const char* Fault;  // a piece of the one report expected; empty: none
};

TEST(GalleryChecks, ReportWhatAUserCannotSeeOrReach)
{
  const TCase cases[] = {
      {"a form laid out by Qt",
       [](QWidget& w) {
         auto* l = new QVBoxLayout(&w);
         l->addWidget(new QLabel("Datum:", &w));
         l->addWidget(new QLineEdit(&w));
         l->addWidget(new QPushButton("Abbrechen", &w));
       },
       ""},
      {"a field placed below its box's bottom",
       [](QWidget& w) {
         // The field's position counts from the box: it starts at y = 82 in a box 37 high, so no
         // part of it shows, although the window itself would have room for it.
         auto* box = new QGroupBox("Zeitraum", &w);
         box->setGeometry(10, 10, 300, 37);
         (new QLineEdit(box))->setGeometry(100, 82, 170, 25);
       },
       "lies outside"},
      {"a field lower than its font",
       [](QWidget& w) { (new QLineEdit(&w))->setGeometry(10, 10, 170, 12); }, "needs"},
      {"a button too narrow for its caption",
       [](QWidget& w) { (new QPushButton("Speichern unter ...", &w))->setGeometry(10, 10, 40, 25); }, "needs"},
      {"a field under a later widget",
       [](QWidget& w) {
         (new QLineEdit(&w))->setGeometry(10, 10, 170, 25);
         (new QLabel("Länge", &w))->setGeometry(50, 12, 100, 20);
       },
       "covered by"},
      {"a disabled field under another one",
       [](QWidget& w) {
         // Both fields share one rectangle and the later one is stacked on top. Only the disabled
         // state sets this apart from the case before, and it must be enough to keep the report
         // empty.
         auto* edit = new QLineEdit(&w);
         edit->setGeometry(10, 10, 170, 25);
         edit->setEnabled(false);
         (new QLineEdit(&w))->setGeometry(10, 10, 170, 25);
       },
       ""},
      {"a widget parked out of sight to the left",
       [](QWidget& w) { (new QPushButton("x", &w))->setGeometry(-200, -200, 20, 20); }, ""},
  };
  for (const TCase& c : cases) {
    auto w = Window();
    c.Build(*w);
    Shown(*w);
    const QStringList faults = LayoutFaults(*w);
    // An empty Fault needs its own branch, because contains("") is true for every text and would
    // let any report pass.
    if (!*c.Fault) {
      EXPECT_TRUE(faults.isEmpty()) << c.Name << ": " << faults.join("; ").toStdString();
      continue;
    }
    // ASSERT ends the whole test here, so later cases do not run after a missing report; the
    // EXPECT lines let the loop go on.
    ASSERT_FALSE(faults.isEmpty()) << c.Name;
    EXPECT_TRUE(faults.join("; ").contains(c.Fault)) << c.Name << ": " << faults.join("; ").toStdString();
  }
}

TEST(GalleryChecks, ContentIsAListWithLinesOrADrawingThatFillsItsArea)
{
  struct TContent {
    const char* Name;
    std::function<void(QWidget&)> Build;
    const char* Empty;  // a piece of the report expected; empty: content found
  };
  const TContent cases[] = {
      {"a list with a line",
       [](QWidget& w) { (new QListWidget(&w))->addItem("Sonne"); }, ""},
      {"an empty list", [](QWidget& w) { new QListWidget(&w); }, "has no lines"},
      {"a drawing over the whole height", [](QWidget& w) { new TDrawing(1.0, &w); }, ""},
      {"a drawing in the top 60 %", [](QWidget& w) { new TDrawing(0.6, &w); }, "bottom"},
      {"a blank drawing", [](QWidget& w) { new TDrawing(0.0, &w); }, "top, middle, bottom"},
      // A person without notes has an empty notes field to type them into.
      {"an empty field a user can type into", [](QWidget& w) { new QPlainTextEdit(&w); }, ""},
      {"an empty read-only text",
       [](QWidget& w) { (new QTextEdit(&w))->setReadOnly(true); }, "has no text"},
  };
  for (const TContent& c : cases) {
    auto w = Window();
    c.Build(*w);
    // Only the widget under test is resized; the viewport and scroll bars inside a list or text
    // are left to that widget to place.
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setGeometry(10, 10, 300, 240);
    Shown(*w);
    int checked = 0;
    const QStringList empty = EmptyContent(*w, checked);
    // Exactly one: the inner parts of a list or text must not count as content of their own, and a
    // widget that was overlooked must not pass as one that shows something.
    EXPECT_EQ(checked, 1) << c.Name;
    if (!*c.Empty)
      EXPECT_TRUE(empty.isEmpty()) << c.Name << ": " << empty.join("; ").toStdString();
    else
      EXPECT_TRUE(empty.join("; ").contains(c.Empty)) << c.Name << ": " << empty.join("; ").toStdString();
  }
}

}  // namespace

TEST(GalleryChecks, ACaptionWiderThanItsTitleBarIsReported)
{
  QWidget window;
  window.setWindowTitle(QString::fromUtf8("Orts-Auswahl für Astrokartografie"));
  QFont bold = window.font();
  bold.setBold(true);
  const int caption = QFontMetrics(bold).horizontalAdvance(window.windowTitle());
  // At 96 dpi and 9 points a title bar keeps 32 + 3 * 46 = 170 pixels beside the caption, so 40 is
  // too little and the 400 further down is ample. The window is never shown; its set size is
  // enough.
  window.resize(caption + 40, 100);
  const QStringList faults = CaptionFaults(window);
  ASSERT_EQ(faults.size(), 1);
  EXPECT_TRUE(faults[0].contains("Orts-Auswahl")) << faults[0].toStdString();
  window.resize(caption + 400, 100);
  EXPECT_TRUE(CaptionFaults(window).isEmpty());
  window.setWindowTitle("");
  window.resize(10, 100);
  EXPECT_TRUE(CaptionFaults(window).isEmpty()) << "no caption, nothing to cut";
}

TEST(GalleryChecks, ADialogWithoutACaptionOfItsOwnIsReported)
{
  // Two spaces count as no caption, and "Dialoge" shows that the designer's word must match whole
  // and not just as a beginning.
  const struct {
    const char* Caption;
    bool Fault;
  } cases[] = {{"", true}, {"  ", true}, {"Dialog", true}, {"Einstellung für Transitliste", false},
               {"Dialoge", false}, {"Edit : a.plt", false}};
  for (const auto& c : cases) {
    QDialog dialog;
    dialog.setWindowTitle(QString::fromUtf8(c.Caption));
    EXPECT_EQ(BlankCaptionFaults(dialog).size(), c.Fault ? 1 : 0) << "\"" << c.Caption << "\"";
  }
}

TEST(GalleryChecks, ButtonsInEnglishAreReported)
{
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* english = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &window);
  // Set by hand so that the English text is there whatever translation is loaded. Of the four
  // buttons only this one may be reported; "OK" is accepted.
  english->button(QDialogButtonBox::Cancel)->setText("&Cancel");
  layout->addWidget(english);
  layout->addWidget(new QPushButton("&Abbrechen", &window));
  layout->addWidget(new QPushButton("OK", &window));
  window.show();
  QApplication::processEvents();
  const QStringList faults = EnglishButtons(window);
  ASSERT_EQ(faults.size(), 1) << faults.join("\n").toStdString();
  EXPECT_TRUE(faults[0].contains("&Cancel")) << faults[0].toStdString();
}
