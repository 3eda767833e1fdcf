/*
 * Runs interpretation texts over up to three horoscopes, or over each record of a horoscope file,
 * writes one RTF document and shows it in an MDI window. Callers set horoscopes and source and
 * then post a start; StartEvaluation, called from the event queue, prepares Run_, opens the
 * temporary file through Rtf_ and lets Run_ work. Events may be handled during a run, so while
 * Running_ is set the setters park their values in Pending_, and ApplyPending installs them
 * afterwards. Progress, abort flag and clock go on to the main window. Saving copies the RTF file
 * or converts the editor's text to the Windows code page.
 */
#include "formula/ui/deutungs_form.h"

#include "calc/aspects.h"
#include "calc/horoscope.h"
#include "core/astro_font.h"
#include "core/codepage.h"
#include "core/dialogs.h"
#include "core/exceptions.h"
#include "core/file_services.h"
#include "core/log.h"
#include "core/markup.h"
#include "core/parameter.h"
#include "core/process.h"
#include "core/settings_display.h"
#include "core/text_services.h"
#include "core/texts.h"
#include "core/ui/dialog_helpers.h"
#include "core/ui/ext_basis.h"
#include "core/ui/high_edit.h"
#include "core/ui/hot_keys.h"
#include "core/ui/tool_button_row.h"
#include "data/hor_file.h"
#include "data/output_services.h"
#include "data/ui/rtf_file_editor.h"
#include "formula/placeholders.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMetaObject>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <fstream>
#include <map>

namespace {

// The short names of the symbols by the character the documents show for
// them: the signs, the points and the aspects of the current set as the
// symbol map draws them. Where two share a character (the node of several
// point codes, the zero point of Widder and the sign), the sign and then the
// smallest point code name it.
std::map<char32_t, std::string> SymbolShortNames()
{
  // emplace keeps the name already stored for a character, so the order of the three loops is the
  // order of precedence: signs, then points by rising code, then aspects.
  std::map<char32_t, std::string> names;
  CParameter* p = Parameter();
  const CAstroFont* map = p ? SymbolFontOf(*p) : nullptr;
  const auto add = [&names](char32_t c, const std::string& name) {
    if (c != 0 && !name.empty()) names.emplace(SymbolTextChar(c), name);
  };
  // Stands in when there is no symbol font: an entry that FindSymbol does not know gives 0, which
  // add skips.
  const auto usual = [](TSymbolKind kind, int index) -> char32_t {
    const TSymbolEntry* e = FindSymbol(kind, index);
    return e ? e->CodePoint : 0;
  };
  for (int sign = 1; sign <= 12; ++sign)
    add(map ? GlyphChar(map->GlyphFor(kMarkupSign, static_cast<uint8_t>(sign))) : usual(kSymbolSign, sign),
        SignAbbrev3(sign));
  for (int point = 0; point <= 137; ++point)
    add(map ? GlyphChar(map->GlyphFor(kMarkupPoint, static_cast<uint8_t>(point))) : usual(kSymbolPoint, point),
        PlanetShort(static_cast<PointCode>(point)));
  // The limit of 255 keeps the cast to uint8_t from wrapping; aspect 256 would otherwise ask for
  // glyph 0.
  for (int aspect = 1; aspect <= GetAspectCount() && aspect <= 255; ++aspect) {
    char32_t c = map ? GlyphChar(map->GlyphFor(kMarkupAspect, static_cast<uint8_t>(aspect))) : 0;
    if (!map)
      if (const TAspectSymbol* a = FindAspectSymbol(NormalizeText(GetAspectName(aspect), kNormUpper))) c = a->CodePoint;
    add(c, GetAspectAbbrev(aspect));
  }
  return names;
}

TDeutungsForm* gForm = nullptr;

constexpr int kHelpContext = 2203;
// Application group of the aspect set used by interpretations.
constexpr int kInterpretationGroup = 7;

// Takes what follows the last dot, upper-cased and with its dot: "a.b.rtf" gives ".RTF". A name
// without a suffix, or one ending in a dot, gives an empty string.
std::string UpperExt(const std::string& name)
{
  const QString suffix = QFileInfo(QString::fromStdString(name)).suffix();
  return suffix.isEmpty() ? std::string() : "." + suffix.toUpper().toStdString();
}

}  // namespace

TDeutungsForm* InterpretationForm() { return gForm; }

std::string AssociatedRtfProgram()
{
  // The first type that has a handler wins. completeBaseName cuts at the last dot only, so
  // "org.example.Writer.desktop" becomes "org.example.Writer".
  for (const char* type : {"application/rtf", "text/rtf"}) {
    const std::string desktop = DesktopApplicationForType(type);
    if (!desktop.empty()) return QFileInfo(QString::fromStdString(desktop)).completeBaseName().toStdString();
  }
  return {};
}

TDeutungsForm::TDeutungsForm(QMdiArea& area) : Run_(this)
{
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("DeutungsForm"));
  setWindowTitle(QStringLiteral("Deutungstext"));
  BuildControls();
  area.addSubWindow(this);
  // Content_ and HighEdit_ exist from here on because BuildControls has run; the help contexts,
  // the dialog setup and the RTF writer below depend on them.
  SetHelpContextAll(Content_, kHelpContext);
  setProperty("helpContext", kHelpContext);
  PrepareDialog(Content_);
  const QRect client = area.viewport()->rect();
  resize(std::max(400, client.width() * 9 / 10), std::max(300, client.height() * 9 / 10));
  AttachExtBasis(this, 0, 412, "Deutung", 0);
  if (!RtfFileFactory()) InstallRtfFileWriter();
  Rtf_ = RtfFileFactory()(HighEdit_);
  gForm = this;
  // The callback holds a bare this, so the destructor must take it back before the window is gone.
  SetInterpretationDateText([this](int which, int layout) { return Run_.InterpretationDateText(which, layout); });
  RegisterHotKeys();
  show();
}

TDeutungsForm::~TDeutungsForm()
{
  // Only the registered window withdraws the callback; if a later window has taken gForm, the
  // callback in place is that window's own.
  if (gForm == this) {
    gForm = nullptr;
    SetInterpretationDateText(nullptr);
  }
  ReleaseExtBasis(this);
  // Run_ was given raw pointers to the writer and the horoscopes. They are cleared here, while the
  // objects still exist; the unique_ptr members free them after this body.
  Run_.SetRtfFile(nullptr);
  Run_.SetHoroscopes(nullptr);
  for (auto& h : Horoscopes_)
    if (h) h->SetStored(1);
}

void TDeutungsForm::BuildControls()
{
  Content_ = new QWidget;
  auto* layout = new QVBoxLayout(Content_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ToolPanel_ = new QFrame(Content_);
  ToolPanel_->setObjectName(QStringLiteral("pnToolDeutung"));
  ToolPanel_->setFixedHeight(31);
  // No layout: the main window places the buttons whenever the panel resizes.
  TToolButtonRow row(ToolPanel_);
  const auto button = [&row](const char* name, const QString& text, const QString& hint) {
    return row.Add(name, text, hint);
  };
  connect(button("sbDruck", QStringLiteral("Druck"), QStringLiteral("Druck - Strg+P")), &QToolButton::clicked, this,
          [this] { sbDruckClick(); });
  connect(button("sbOpen", QStringLiteral("Öffnen"), QString()), &QToolButton::clicked, this,
          [this] { sbOpenClick(); });
  connect(button("sbSaveAs", QStringLiteral("Speichern"), QStringLiteral("Speichern unter ... - Strg+S")),
          &QToolButton::clicked, this, [this] { sbSaveAsClick(); });
  connect(button("sbAspektOrben", QStringLiteral("Orben"), QStringLiteral("Aspektorben - Alt+1")),
          &QToolButton::clicked, this, [this] { sbAspektOrbenClick(); });
  sbStop_ = button("sbStop", QStringLiteral("Stop"), QStringLiteral("Berechnung abbrechen"));
  sbStop_->setEnabled(false);
  connect(sbStop_, &QToolButton::clicked, this, [this] { sbStopClick(); });
  stSeite_ = new QLabel(QStringLiteral("S:1/1"), ToolPanel_);
  stSeite_->setObjectName(QStringLiteral("stSeite"));
  // The label starts 8 pixels after the position Skip returns and is 50 wide, which together makes
  // up the 58 pixels asked for.
  stSeite_->setGeometry(row.Skip(58) + 8, 3, 50, 25);
  sbWord_ = button("sbWord", QStringLiteral("Word"), QString());
  sbWord_->setEnabled(false);
  connect(sbWord_, &QToolButton::clicked, this, [this] { sbWordClick(); });
  QToolButton* help = button("sbHelp", QStringLiteral("?"), QStringLiteral("Hilfe - F1"));
  help->setProperty("tag", -1000);
  ToolPanel_->installEventFilter(this);
  layout->addWidget(ToolPanel_);

  HighEdit_ = new THighEditPro(Content_);
  HighEdit_->setObjectName(QStringLiteral("HighEdit"));
  HighEdit_->setReadOnly(true);
  HighEdit_->setFrameShape(QFrame::NoFrame);
  layout->addWidget(HighEdit_, 1);
  setWidget(Content_);
}

void TDeutungsForm::RegisterHotKeys()
{
  HotKeys_ = new THotKeys(this);
  const auto add = [this](QKeyCombination key, std::function<void()> f) {
    HotKeys_->AddKey(key, [f = std::move(f)](const THotKey&) { f(); });
  };
  add(QKeyCombination(Qt::ControlModifier, Qt::Key_P), [this] { sbDruckClick(); });
  add(QKeyCombination(Qt::AltModifier, Qt::Key_1), [this] { sbAspektOrbenClick(); });
  add(QKeyCombination(Qt::ControlModifier, Qt::Key_S), [this] { sbSaveAsClick(); });
  add(QKeyCombination(Qt::ControlModifier, Qt::Key_O), [this] { sbOpenClick(); });
  add(QKeyCombination(Qt::Key_Escape), [] { MainWindow().RequestAbort(); });
}

bool TDeutungsForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == ToolPanel_ && event->type() == QEvent::Resize) MainWindow().ToolPanelResize(*ToolPanel_);
  // The resize is only observed: the base class's answer is returned, so the panel still gets the
  // event.
  return QMdiSubWindow::eventFilter(watched, event);
}

void TDeutungsForm::closeEvent(QCloseEvent* event)
{
  // The run refers to the window's horoscopes and writer: it is stopped
  // first, and the window closes when it has ended.
  if (Running_) {
    // StartEvaluation looks at this flag when the run has ended and posts a close(), which comes
    // back here with Running_ false and goes through.
    CloseWanted_ = true;
    MainWindow().SetAbortFlag(true);
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

// --- horoscopes and source -------------------------------------------------

THorBasis* TDeutungsForm::GetHoroscope(int n)
{
  return n >= 0 && n < 3 ? Horoscopes_[static_cast<size_t>(n)].get() : nullptr;
}

// Takes ownership of the horoscope; null empties the slot. The old horoscope is destroyed by the
// assignment, so raw pointers handed to Run_ are stale until PrepareRun is called again.
void TDeutungsForm::InstallHoroscope(int n, std::unique_ptr<THorBasis> horoscope)
{
  if (n < 0 || n > 2) return;
  std::unique_ptr<THorBasis>& slot = Horoscopes_[static_cast<size_t>(n)];
  // The caller may pass the very object the slot holds. Two owners would delete it twice, so the
  // parameter gives up its claim and the slot stays as it is.
  if (slot.get() == horoscope.get()) {
    (void)horoscope.release();
    return;
  }
  if (slot) slot->SetStored(1);
  slot = std::move(horoscope);
}

void TDeutungsForm::SetHoroscope(int n, std::unique_ptr<THorBasis> horoscope)
{
  if (n < 0 || n > 2) return;
  if (Running_) {
    // The optional tells "nothing arrived" from "null arrived": a null set during a run still
    // empties the slot afterwards. A second call for the same slot replaces the first.
    Pending_.Horoscopes[static_cast<size_t>(n)] = std::move(horoscope);
    return;
  }
  InstallHoroscope(n, std::move(horoscope));
}

// The pointer is kept but never deleted here, so the file must stay alive as long as runs use it.
// Null switches back to a run over the installed horoscopes.
void TDeutungsForm::SetHoroscopeFile(CHorDatei* file)
{
  if (Running_) Pending_.File = file;
  else HoroscopeFile_ = file;
}

void TDeutungsForm::SetSourceFileName(const std::string& fileName)
{
  if (Running_) Pending_.Source = fileName;
  else Source_ = fileName;
}

// Returns before the run begins. Starts requested during a run collapse into one flag, so three
// requests give one further run. Qt drops the queued call if the window is destroyed first.
void TDeutungsForm::PostStartEvaluation()
{
  if (Running_) {
    Pending_.Start = true;
    return;
  }
  QMetaObject::invokeMethod(this, [this] { StartEvaluation(); }, Qt::QueuedConnection);
}

void TDeutungsForm::ApplyPending()
{
  // A moved-from optional still counts as filled. Without the reset, the next ApplyPending would
  // find horoscope entries holding null and empty those slots.
  TPending pending = std::move(Pending_);
  Pending_ = TPending();
  for (int n = 0; n < 3; ++n)
    if (pending.Horoscopes[static_cast<size_t>(n)]) InstallHoroscope(n, std::move(*pending.Horoscopes[static_cast<size_t>(n)]));
  if (pending.File) HoroscopeFile_ = *pending.File;
  if (pending.Source) Source_ = *pending.Source;
  // Comes last so that the new run sees the values installed above. Running_ must already be
  // false, or the start would only be parked again.
  if (pending.Start) PostStartEvaluation();
}

// --- the run ----------------------------------------------------------------

void TDeutungsForm::PrepareRun()
{
  // Hands over raw pointers, so this has to be repeated after each InstallHoroscope and before the
  // next RunLoop.
  Run_.SetHoroscopes(Horoscopes_[0].get(), Horoscopes_[1].get(), Horoscopes_[2].get());
  Run_.SourceName = Source_;
  Run_.PrepareRun();
}

void TDeutungsForm::UpdateCaption()
{
  const THorBasis* first = Horoscopes_[0].get();
  setWindowTitle(QString::fromStdString("Deutung : " + (first ? first->DisplayName() : std::string())));
}

void TDeutungsForm::StartEvaluation()
{
  if (Running_) {
    Pending_.Start = true;
    return;
  }
  // The texts work on the first horoscope (a run over a file brings its
  // own); without one there is nothing to read.
  if ((!Horoscopes_[0] && !HoroscopeFile_) || Source_.empty() || !Rtf_) return;
  // Set before any work, since events handled during the run can call the setters, ask for another
  // start or close the window; each of these checks this flag.
  Running_ = true;
  try {
    PrepareRun();
    Rtf_->SetPlainTextCopy(true);
    UpdateCaption();
    MakeTempFileName("DVS", ".HED", 0, kTempDeleteOlderSameExt | kTempNoNewFile);
    ResultFile_ = MakeTempFileName("DVS", ".RTF", 0, kTempRetryWhileExists | kTempDeleteOlderSameExt);
    sbWord_->setEnabled(false);
    // A document that cannot be made has been reported; the run stops.
    if (Rtf_->Open(ResultFile_)) {
      Run_.SetRtfFile(Rtf_.get());
      if (HoroscopeFile_) {
        // The records share one document, because Open and Close stand outside the loop. Each
        // record replaces horoscope 0, while 1 and 2 stay for the whole run. A record that yields
        // no horoscope is skipped, and the last one loaded remains installed.
        for (int i = 0; i < HoroscopeFile_->Count(); ++i) {
          std::unique_ptr<THorBasis> record;
          HoroscopeFile_->LoadHoroscope(i, record);
          if (!record) continue;
          InstallHoroscope(0, std::move(record));
          PrepareRun();
          UpdateCaption();
          Run_.SourceName = Source_;
          Run_.RunLoop();
          // A cancel the user confirmed leaves the flag set: it ends the
          // whole run, not only this record's texts.
          if (MainWindow().AbortRequested()) break;
        }
      } else {
        Run_.RunLoop();
      }
      Rtf_->Close();
    } else {
      // The empty name keeps sbWord_ disabled and makes saving as RTF report that there is no
      // document.
      ResultFile_.clear();
    }
  } catch (const std::exception& e) {
    try {
      Rtf_->Close();
    } catch (const std::exception&) {
      // The first error is the one reported.
    }
    LogMsg(1, std::string("Deutung: ") + e.what());
    ConfirmBox(e.what(), mtError, mbOK);
  }
  // Follows Close, as the button depends on the finished file being on disk. After an error the
  // name is kept, so a partly written document can still be opened.
  UpdateWordButton();
  SetStopEnabled(false);
  Running_ = false;
  if (CloseWanted_) {
    // Posted rather than called, so that StartEvaluation has returned before the window, which is
    // deleted on close, goes away. Parked values and a parked start are dropped with it.
    QTimer::singleShot(0, this, [this] { close(); });
    return;
  }
  ApplyPending();
}

void TDeutungsForm::UpdateWordButton()
{
  // An empty name does not exist as a file, so a failed run gives no program and leaves the button
  // disabled.
  const std::string program = QFileInfo::exists(QString::fromStdString(ResultFile_)) ? AssociatedRtfProgram() : "";
  sbWord_->setToolTip(program.empty() ? QString() : QString::fromStdString("Aufruf von \"" + program + "\""));
  sbWord_->setEnabled(!program.empty());
}

// --- ITextRunHost -------------------------------------------------------------

void TDeutungsForm::ShowProgress(const std::string& text, double percent)
{
  MainWindow().ShowProgress(text.empty() ? 2 : spNewText, text, percent);
}

void TDeutungsForm::ShowStatusText(const std::string& text) { MainWindow().ShowStatusText(text); }
bool TDeutungsForm::AbortRequested() { return MainWindow().AbortRequested(); }
void TDeutungsForm::SetAbortFlag(bool on) { MainWindow().SetAbortFlag(on); }
void TDeutungsForm::ProcessMessages() { MainWindow().ProcessMessages(); }
void TDeutungsForm::SetStopEnabled(bool on) { sbStop_->setEnabled(on); }
void TDeutungsForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TDeutungsForm::SetStatusClock(bool on)
{
  CParameter* p = Parameter();
  // Switching off works in any case; switching on also needs loaded parameters and the user's
  // setting for the clock.
  MainWindow().SetTimerJob(tjStatusClock, on && p && p->Main.Clock.StatusBarClock);
}

// --- buttons ------------------------------------------------------------------

void TDeutungsForm::sbOpenClick() { MainWindow().MoreInterpretationTexts(); }

void TDeutungsForm::sbSaveAsClick()
{
  std::string name;
  if (!MainWindow().AskSaveRtfFileName(name) || name.empty()) return;
  // Either way the file is written beside the target under another name and
  // takes its place only when whole: a full disk keeps the old file.
  const std::string failed = "Datei \"" + name + "\" konnte nicht geschrieben werden!";
  if (UpperExt(name) == ".RTF") {
    // The document as written, byte for byte.
    try {
      // Thrown to share the handler below, so a missing document and a failed copy are reported in
      // the same way.
      if (ResultFile_.empty()) throw EInOutError("kein Dokument");
      CopyFileChecked(ResultFile_, name);
    } catch (const EInOutError& e) {
      ConfirmBox(failed + "\n" + e.what(), mtError, mbOK);
    }
    return;
  }
  // Any other name takes the text of the editor, in the Windows code page.
  // That code page has no astrological characters: a symbol is written as
  // the short name the program gives its point, sign or aspect.
  QString text = HighEdit_->toPlainText();
  // Paragraph separators become line feeds first, so that the next step gives them a carriage
  // return too. In the reverse order they would end up as bare line feeds.
  text.replace(QChar(0x2029), QChar('\n'));
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  const std::map<char32_t, std::string> shortNames = SymbolShortNames();
  std::string bytes;
  // Works on whole code points, so a symbol above U+FFFF is not split into two surrogates. The
  // code page comes first: "ä" becomes the single byte E4. Next comes the short name, and a
  // character with neither becomes "?".
  for (const char32_t c : text.toUcs4()) {
    if (const int b = UnicodeToWin1252(c); b >= 0) {
      bytes += static_cast<char>(b);
    } else if (const auto it = shortNames.find(c); it != shortNames.end()) {
      bytes += Utf8ToWin1252(it->second);
    } else {
      bytes += '?';
    }
  }
  std::string error;
  if (!WriteFileAtomic(name, bytes, &error)) ConfirmBox(failed + "\n" + error, mtError, mbOK);
}

void TDeutungsForm::sbAspektOrbenClick() { MainWindow().ShowAspectOrbDialog({}, kInterpretationGroup, 0); }

void TDeutungsForm::sbStopClick() { MainWindow().SetAbortFlag(true); }

void TDeutungsForm::sbWordClick()
{
  if (!ResultFile_.empty()) ShellOpen(ResultFile_);
}

// --------------------------------------------------------------------------------

void InstallInterpretationWindow()
{
  if (!RtfFileFactory()) InstallRtfFileWriter();
  InterpretationWindowFactory() = [](QMdiArea& area) -> IInterpretationWindow* {
    // There is one window at a time: an open one is returned as it is, and only a new one is
    // activated. The caller gets a plain pointer and must not delete it, as the window deletes
    // itself on close.
    if (TDeutungsForm* open = InterpretationForm()) return open;
    auto* form = new TDeutungsForm(area);
    area.setActiveSubWindow(form);
    return form;
  };
}
