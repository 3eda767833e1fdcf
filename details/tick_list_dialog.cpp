/*
 * Builds a dialog that edits one tick list preset at a time and stores it through TTickPresets in
 * the INI file at Path_. The two degree fields hold free text: when editing ends, the text is
 * parsed, and the last valid number, kept in StartDegree_ or Slope_, is written back in standard
 * form. A change of title loads the preset of that name, and saving or deleting reads the title
 * box again from the file. Loading_ breaks the loop between the two, because refilling the box
 * also changes its title text.
 */
#include "details/tick_list_dialog.h"

#include "core/dialogs.h"
#include "core/format.h"
#include "core/parse.h"
#include "core/ui/dialog_helpers.h"
#include "details/detail_lines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A check list that flows in three columns.
QListWidget* ThreeColumnList(const char* name)
{
  auto* list = new QListWidget;
  list->setObjectName(name);
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  return list;
}

// The range starts at 0, so a negative tick number can mean "no value" in a stored preset;
// TitleChanged leaves the box alone then.
QSpinBox* TickBox(const char* name)
{
  auto* box = new QSpinBox;
  box->setObjectName(name);
  box->setRange(0, 999999);
  return box;
}

}  // namespace

TdlgTickliste::TdlgTickliste(QWidget* parent, std::string iniPath)
    : QDialog(parent), Path_(iniPath.empty() ? ProgramIniPath() : std::move(iniPath))
{
  setObjectName("dlgTickliste");
  setWindowTitle("Einstellung Tickliste");
  FitWidthToCaption(this);
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget;
  layout->addWidget(pages);

  auto* options = new QWidget;
  auto* form = new QFormLayout(options);
  cbTitel = new QComboBox;
  cbTitel->setObjectName("cbTitel");
  cbTitel->setEditable(true);
  // Return in the title box adds no entry to its list. New titles come in through SaveClick and
  // LoadTitles, so the list shows what the file holds.
  cbTitel->setInsertPolicy(QComboBox::NoInsert);
  edStartZod = new QLineEdit;
  edStartZod->setObjectName("edStartZod");
  edStartTick = TickBox("edStartTick");
  edSlopeZod = new QLineEdit;
  edSlopeZod->setObjectName("edSlopeZod");
  edSlopeTick = TickBox("edSlopeTick");
  ckVibrations = new QCheckBox("Vibrations");
  ckVibrations->setObjectName("ckVibrations");
  form->addRow("Titel:", cbTitel);
  form->addRow("Startgrad [Zodiak]:", edStartZod);
  form->addRow("Startgrad [Tick]:", edStartTick);
  form->addRow("Steigung [Grad]:", edSlopeZod);
  form->addRow("Steigung [Ticks]:", edSlopeTick);
  form->addRow(ckVibrations);
  auto* presetButtons = new QHBoxLayout;
  btSave = new QPushButton("Sichern");
  btSave->setObjectName("btSave");
  btDel = new QPushButton("Löschen");
  btDel->setObjectName("btDel");
  presetButtons->addWidget(btSave);
  presetButtons->addWidget(btDel);
  presetButtons->addStretch();
  form->addRow(presetButtons);
  pages->addTab(options, "Optionen");

  cklbPlaneten = ThreeColumnList("cklbPlaneten");
  pages->addTab(cklbPlaneten, "Planeten");
  cklbAspekte = ThreeColumnList("cklbAspekte");
  pages->addTab(cklbAspekte, "Aspekte");

  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("btOk");
  QPushButton* cancel = buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole);
  cancel->setObjectName("btCancel");
  QPushButton* help = buttons->addButton("&Hilfe", QDialogButtonBox::HelpRole);
  help->setObjectName("btHelp");
  layout->addWidget(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  connect(edStartZod, &QLineEdit::editingFinished, this, [this] { StartZodExit(); });
  connect(edSlopeZod, &QLineEdit::editingFinished, this, [this] { SlopeZodExit(); });
  connect(btSave, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(btDel, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(cbTitel, &QComboBox::currentTextChanged, this, [this] { TitleChanged(); });
  // LoadTitles works on cbTitel and so has to follow its creation. The box is left without a
  // selection or text, and no preset is loaded until the user gives a title.
  LoadTitles();
  cbTitel->setCurrentIndex(-1);
  cbTitel->setEditText("");
}

TdlgTickliste::~TdlgTickliste() = default;

void TdlgTickliste::StartZodExit()
{
  // The error code starts at 1, so the degree is replaced when the parser reports 0. Otherwise the
  // old StartDegree_ stays and its text takes the place of the bad input.
  double value = 0;
  int32_t error = 1;
  ParseZodiacPosText(edStartZod->text().toStdString(), value, error);
  if (error == 0) StartDegree_ = value;
  edStartZod->setText(QString::fromStdString(FormatZodiacPos(1, 0, StartDegree_)));
}

void TdlgTickliste::SlopeZodExit()
{
  double value = 0;
  int32_t error = 1;
  ParseNumberText(edSlopeZod->text().toStdString(), value, error);
  if (error == 0) Slope_ = value;
  edSlopeZod->setText(QString::fromStdString(FormatDegrees(1, Slope_)));
}

void TdlgTickliste::SaveClick()
{
  // Text that has not gone through the exit handlers yet is checked and rewritten here, so the
  // preset gets the same form of text as the fields show.
  StartZodExit();
  SlopeZodExit();
  TTickPreset preset;
  preset.Title = cbTitel->currentText().toStdString();
  preset.StartGrad = edStartZod->text().toStdString();
  preset.StartTick = edStartTick->value();
  preset.SlopeGrad = edSlopeZod->text().toStdString();
  preset.SlopeTick = edSlopeTick->value();
  preset.Vibration = ckVibrations->isChecked() ? 1 : 0;
  if (!TTickPresets(Path_).Save(preset))
    ConfirmBox("Die Datei \"" + Path_ + "\" kann nicht geschrieben werden.", mtError, mbOK);
  const QString title = cbTitel->currentText();
  LoadTitles();
  // The saved title stays in the box.
  Loading_ = true;
  // findText gives -1 when the title is not among those stored, for instance after a failed write.
  // The text set afterwards keeps the title in the box in that case too.
  cbTitel->setCurrentIndex(cbTitel->findText(title));
  cbTitel->setEditText(title);
  Loading_ = false;
}

void TdlgTickliste::DeleteClick()
{
  if (!TTickPresets(Path_).Delete(cbTitel->currentText().toStdString()))
    ConfirmBox("Die Datei \"" + Path_ + "\" kann nicht geschrieben werden.", mtError, mbOK);
  LoadTitles();
  if (cbTitel->count() > 0) {
    cbTitel->setCurrentIndex(0);
    // Loads the first preset even if the box already showed that title: the text then does not
    // change and no change signal comes.
    TitleChanged();
  } else {
    cbTitel->setEditText("");
  }
}

void TdlgTickliste::TitleChanged()
{
  if (Loading_) return;
  TTickPreset preset;
  // The slot runs at each change of the text, also while a title is being typed. As long as the
  // text names no stored preset, the fields keep their values.
  if (!TTickPresets(Path_).Load(cbTitel->currentText().toStdString(), preset)) return;
  edStartZod->setText(QString::fromStdString(preset.StartGrad));
  // Setting the text from code does not raise editingFinished, so the handler is called here to
  // bring StartDegree_ in line with the field.
  StartZodExit();
  if (preset.StartTick >= 0) edStartTick->setValue(preset.StartTick);
  edSlopeZod->setText(QString::fromStdString(preset.SlopeGrad));
  SlopeZodExit();
  if (preset.SlopeTick >= 0) edSlopeTick->setValue(preset.SlopeTick);
  if (preset.Vibration == 0 || preset.Vibration == 1) ckVibrations->setChecked(preset.Vibration == 1);
}

void TdlgTickliste::LoadTitles()
{
  Loading_ = true;
  // Clearing the box also empties its edit line, so the text is kept aside and put back after the
  // titles are in.
  const QString text = cbTitel->currentText();
  cbTitel->clear();
  for (const std::string& title : TTickPresets(Path_).Titles()) cbTitel->addItem(QString::fromStdString(title));
  cbTitel->setCurrentIndex(-1);
  cbTitel->setEditText(text);
  Loading_ = false;
}

bool RunTickListDialog(TdlgTickliste& dialog)
{
  return RunModalDialog("dlgTickliste", &dialog, [&] { return dialog.exec(); }) == QDialog::Accepted;
}
