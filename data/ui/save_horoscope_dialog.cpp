/*
 * Runs the modal question that ends in yes, no or cancel and leaves file name, record position and
 * notes choice in members for the caller. Setup comes first, because without a horoscope FormShow
 * fills nothing; Execute then prepares the controls and maps the way the dialog closed to a
 * result. Suggested_ carries the position between the steps: FormShow derives it, PositionLeft
 * replaces it with a typed number and TakeResults copies it out. Only the yes paths run
 * TakeResults.
 */
#include "data/ui/save_horoscope_dialog.h"

#include "calc/horoscope.h"
#include "calc/horoscope_list.h"
#include "core/dialogs.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/hot_keys.h"
#include "data/hor_file.h"
#include "data/ui/file_commands.h"
#include "data/ui/file_window.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <charconv>

TdlgHoroskopSpeichern::TdlgHoroskopSpeichern(QWidget* owner) : QDialog(owner)
{
  setObjectName(QStringLiteral("dlgHoroskopSpeichern"));
  setWindowTitle(QStringLiteral("Horoskop sichern"));
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(12);
  font.setBold(true);
  setFont(font);
  QFont small(QStringLiteral("Arial"));
  small.setPointSize(11);

  // The client size of 358 x 218 is the least; the layout grows with the fonts.
  setMinimumSize(358, 218);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 4, 6, 6);
  grid->setSpacing(6);

  gbData = new QGroupBox(QStringLiteral("Horoskop"), this);
  auto* dataLayout = new QVBoxLayout(gbData);
  stHoroskop = new QLabel(gbData);
  stHoroskop->setFont(small);
  stHoroskop->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  dataLayout->addWidget(stHoroskop);
  stGone = new QLabel(QStringLiteral("Sein Datensatz ist in der Datei nicht mehr zu finden; es wird als neues "
                                     "Horoskop gesichert."),
                      gbData);
  stGone->setFont(small);
  stGone->setWordWrap(true);
  stGone->hide();
  dataLayout->addWidget(stGone);
  grid->addWidget(gbData, 0, 0, 3, 1);

  gbSave = new QGroupBox(QStringLiteral("Sichern"), this);
  auto* saveLayout = new QGridLayout(gbSave);
  rbAppend = new QRadioButton(QStringLiteral("am &Ende der Datei"), gbSave);
  rbFilePos = new QRadioButton(QStringLiteral("an Datei&position (Alt+F2) "), gbSave);
  edPos = new QLineEdit(gbSave);
  edPos->setFixedWidth(60);
  ckSaveNotiz = new QCheckBox(QStringLiteral("angehängte &Notiz mitsichern"), gbSave);
  ckSaveNotiz->setChecked(true);
  saveLayout->addWidget(rbAppend, 0, 0, 1, 2);
  saveLayout->addWidget(rbFilePos, 1, 0);
  saveLayout->addWidget(edPos, 1, 1);
  saveLayout->addWidget(ckSaveNotiz, 2, 0, 1, 2);
  grid->addWidget(gbSave, 3, 0, 2, 1);

  btYes = new QPushButton(QStringLiteral("&Sichern"), this);
  btNo = new QPushButton(QStringLiteral("&Verwerfen"), this);
  btCancel = new QPushButton(QStringLiteral("&Abbruch"), this);
  btBrowse = new QPushButton(QStringLiteral("&Durchsuchen"), this);
  grid->addWidget(btYes, 0, 1);
  grid->addWidget(btNo, 1, 1);
  grid->addWidget(btCancel, 2, 1);
  grid->addWidget(btBrowse, 4, 1, Qt::AlignBottom);
  grid->setRowStretch(3, 1);

  auto* fileRow = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Datei :"), this);
  edFn = new QLineEdit(this);
  edFn->setReadOnly(true);
  edFn->setFont(small);
  fileRow->addWidget(label);
  fileRow->addWidget(edFn, 1);
  grid->addLayout(fileRow, 5, 0, 1, 2);
  btYes->setDefault(true);

  connect(btYes, &QPushButton::clicked, this, [this] {
    // Enter presses the default button without moving the focus, so the field's focus-out check
    // has not run yet. Without this call TakeResults would copy the old Suggested_ instead of the
    // typed number.
    if (edPos->hasFocus() && !PositionLeft()) return;
    TakeResults();
    done(mrYes);
  });
  connect(btNo, &QPushButton::clicked, this, [this] { done(mrNo); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(btBrowse, &QPushButton::clicked, this, [this] {
    const std::string name = FileCommands().ExecuteSaveToFileDialog();
    if (!name.empty()) edFn->setText(QString::fromStdString(name));
  });
  connect(rbAppend, &QRadioButton::toggled, this, [this](bool on) {
    if (on) edPos->setEnabled(false);
  });
  // Bound to clicked, which setChecked does not emit; code that checks the button itself, as AltF2
  // does, has to call FilePosClicked as well.
  connect(rbFilePos, &QRadioButton::clicked, this, [this] { FilePosClicked(); });
  edPos->installEventFilter(this);

  SetHelpContextAll(this, 203);
  AttachExtBasis(this, 0, 416, "dlgSaveHoroskop", 0);
  PrepareDialog(this);
  HotKeys_ = new THotKeys(this);
  HotKeys_->AddKey(QKeyCombination(Qt::AltModifier, Qt::Key_F2), [this](const THotKey&) { AltF2(); });
}

TdlgHoroskopSpeichern::~TdlgHoroskopSpeichern() { ReleaseExtBasis(this); }

// Keeps plain pointers to the horoscope and the window, so both must outlive the showing. Clearing
// Prepared_ makes the next FormShow fill the controls afresh.
void TdlgHoroskopSpeichern::Setup(THorBasis& horoscope, IFileWindow* fileWindow, bool cancelAllowed)
{
  Horoscope_ = &horoscope;
  FileWindow_ = fileWindow;
  CancelAllowed_ = cancelAllowed;
  btCancel->setEnabled(cancelAllowed);
  Prepared_ = false;
}

void TdlgHoroskopSpeichern::FormShow()
{
  // Execute calls this before showing and showEvent calls it again; the flag keeps the second pass
  // from resetting the controls.
  if (Prepared_ || !Horoscope_) return;
  Prepared_ = true;
  THorBasis& h = *Horoscope_;
  stHoroskop->setText(QString::fromStdString(h.DisplayName() + "  " + h.GetKindTitle(255) + "\n" +
                                             h.GetDateText() + "  " + h.GetTimeText() + " " + h.GetZoneText() +
                                             "\n" + h.GetPlaceText()));
  CHorDatei* file = FileWindow_ ? FileWindow_->Datei() : nullptr;
  FileName_ = file ? file->GetFileName() : std::string();
  const int current = FileWindow_ ? FileWindow_->GetItemIndex() : -1;
  ckSaveNotiz->setEnabled(h.HasNotes());
  int32_t position = -1;
  std::string loadedFrom;
  Horoskope().GetFilePosition(&h, position, loadedFrom);
  // A record position counts in the file it came from only; in another file
  // it would name another person.
  const bool ownFile = !loadedFrom.empty() && !FileName_.empty() && SameHoroscopeFile(loadedFrom, FileName_);
  RecordGone_ = ownFile && position == kRecordGone;
  Suggested_ = ownFile && position >= 0 ? position : -1;
  if (FileWindow_ && Suggested_ < 0 && !RecordGone_) Suggested_ = current;
  stGone->setVisible(RecordGone_);
  edPos->setText(Suggested_ < 0 ? QString() : QString::number(Suggested_));
  AdjustDialogControls(this);
  edFn->setText(QString::fromStdString(FileName_));
  rbAppend->setChecked(true);
  edPos->setEnabled(false);
  // With several horoscopes left, append, just checked above, is locked in, so TakeResults yields
  // -1. Cancel goes even if Setup allowed it. Three remaining steps give a heading that starts
  // with "3 x".
  if (h.RemainingSteps > 1) {
    btYes->setFocus();
    btCancel->setEnabled(false);
    edPos->setEnabled(false);
    rbAppend->setEnabled(false);
    rbFilePos->setEnabled(false);
    gbData->setTitle(QString::fromStdString(std::to_string(h.RemainingSteps) + " x " + GetKindName(h.GetKind())));
    setWindowTitle(QStringLiteral("Horoskope sichern"));
  }
  // Without Cancel the button leaves the column; Escape then discards.
  btCancel->setVisible(btCancel->isEnabled());
}

void TdlgHoroskopSpeichern::showEvent(QShowEvent* event)
{
  FormShow();
  QDialog::showEvent(event);
}

void TdlgHoroskopSpeichern::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    done(btCancel->isEnabled() ? mrCancel : mrNo);
    return;
  }
  QDialog::keyPressEvent(event);
}

void TdlgHoroskopSpeichern::FilePosClicked()
{
  if (!rbFilePos->isChecked()) return;
  edPos->setEnabled(true);
  // Without its record the horoscope has no position to offer: the user
  // types one, or an empty field stores it as a new one.
  if (Suggested_ < 0 && !RecordGone_) Suggested_ = 0;
  if (edPos->text().isEmpty()) edPos->setText(QString::number(Suggested_));
  edPos->setFocus();
}

// Takes the typed text over into Suggested_. An empty field is accepted and switches to append; a
// refused text gives way to the previous suggestion and the focus returns to the field.
bool TdlgHoroskopSpeichern::PositionLeft()
{
  const std::string text = edPos->text().trimmed().toStdString();
  if (text.empty()) {
    rbAppend->setChecked(true);
    edPos->setEnabled(false);
    return true;
  }
  int value = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so the end pointer is checked too:
  // "12" passes, "12a" stops at the "a" and is refused, "-3" parses but fails the sign test, and a
  // number too large for int returns an error.
  if (ec != std::errc() || p != text.data() + text.size() || value < 0) {
    edPos->setText(Suggested_ < 0 ? QString() : QString::number(Suggested_));
    edPos->setFocus();
    return false;
  }
  Suggested_ = value;
  return true;
}

bool TdlgHoroskopSpeichern::eventFilter(QObject* watched, QEvent* event)
{
  // Only watches: the event goes on to the line edit whatever PositionLeft returns. A field that
  // append has disabled is not parsed.
  if (watched == edPos && event->type() == QEvent::FocusOut && edPos->isEnabled()) PositionLeft();
  return QDialog::eventFilter(watched, event);
}

// The file name is read from the field because Browse changes nothing else. The position comes
// from Suggested_, not from the text, and -1 stands for the end of the file. A disabled notes box
// still counts with its check mark, so KeepNotes can be true for a horoscope without notes.
void TdlgHoroskopSpeichern::TakeResults()
{
  FileName_ = edFn->text().toStdString();
  KeepNotes_ = ckSaveNotiz->isChecked();
  ResultPosition_ = rbFilePos->isChecked() ? Suggested_ : -1;
}

// Stores with one keystroke and closes with yes. It does nothing while the position choice is
// locked, as with several horoscopes.
void TdlgHoroskopSpeichern::AltF2()
{
  if (!rbFilePos->isEnabled()) return;
  if (RecordGone_) {
    // Its record is gone: stored over no other person, it goes to the end.
    rbAppend->setChecked(true);
    TakeResults();
    done(mrYes);
    return;
  }
  rbFilePos->setChecked(true);
  FilePosClicked();
  TakeResults();
  done(mrYes);
}

int TdlgHoroskopSpeichern::Execute()
{
  FormShow();
  const int result = RunModalDialog("dlgHoroskopSpeichern", this, [this] { return exec(); });
  if (result == mrYes || result == mrNo || result == mrCancel) return result;
  // Any other code, such as QDialog's Rejected after closing by the title bar, counts as cancel
  // where that is offered and otherwise as no.
  return btCancel->isEnabled() ? mrCancel : mrNo;
}
