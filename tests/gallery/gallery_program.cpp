/*
 * Runs the real program inside the test process and plays the user at it. The constructor puts a
 * TGalleryDialogs in place as dialog service before the main window comes up, so dialogs raised
 * during the start are answered too. No modal dialog blocks: RunModal shows it, hands it to
 * OnShown, presses the scripted button and returns the result to the program. The font and the
 * dialog service belong to the whole process, and the destructor puts both back once the program
 * is gone.
 */
#include "gallery_program.h"

#include "core/data_dirs.h"
#include "core/ui/message_form.h"
#include "data/ui/file_window.h"
#include "formula/ui/script_prompts.h"
#include "lists/ausl_form.h"
#include "shell/file_dialog.h"
#include "shell/main_form.h"
#include "shell/program_run.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

// Drops the marks of keyboard shortcuts: "&Abbrechen" becomes "Abbrechen", while "A && B" loses
// only the second mark and becomes "A & B".
QString Plain(QString caption)
{
  caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return caption.trimmed();
}

// The button a user would press: visible and enabled, by its caption.
QAbstractButton* ButtonByCaption(QWidget& dialog, const QString& caption)
{
  for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
    if (b->isVisibleTo(&dialog) && b->isEnabled() && Plain(b->text()).compare(caption, Qt::CaseInsensitive) == 0)
      return b;
  return nullptr;
}

void Pump(int ms)
{
  QElapsedTimer t;
  t.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents leaves deferred deletions pending when no event loop runs around it; without
    // this line closed windows would linger among the children.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  } while (t.elapsed() < ms);
}

}  // namespace

int TGalleryDialogs::ShowMessage(const TMessageLayout& layout)
{
  Messages.push_back(layout);
  // The last name in Open_ is the innermost dialog, the one the message came from.
  if (!Open_.empty()) MessagesOverDialogs.emplace_back(Open_.back(), layout.Message);
  if (ShowMessages) {
    QPointer<QWidget> owner = QApplication::activeWindow();
    TMessageForm form(layout, owner);
    form.setAttribute(Qt::WA_ShowModal, true);
    form.show();
    QApplication::processEvents();
    if (OnShown) OnShown("message", form);
    form.hide();
    if (owner) owner->activateWindow();
    QApplication::processEvents();
  }
  // A negative EscapeResult is turned into mrCancel. Answers is one queue for all messages, so an
  // unexpected box uses up the answer meant for the next.
  const int escape = layout.EscapeResult() < 0 ? mrCancel : layout.EscapeResult();
  if (Answers.empty()) return escape;
  const int answer = Answers.front();
  Answers.pop_front();
  return answer;
}

// The unnamed last parameter, the program's own way to run the dialog, is deliberately not called,
// as it could wait for a user.
int TGalleryDialogs::RunModal(const std::string& name, QObject* object, const std::function<int()>&)
{
  Dialogs.push_back(name);
  auto* dialog = qobject_cast<QWidget*>(object);
  // Qt's own file dialogs are not looked at: the file is chosen in them
  // or they are cancelled.
  if (auto* files = qobject_cast<TFileDialog*>(object)) {
    // The entry is not used up: the same file is chosen at each showing until the caller clears
    // Files.
    auto it = Files.find(name);
    if (it == Files.end()) return mrCancel;
    files->FileName = it->second;
    files->Files = QStringList{it->second};
    return mrOk;
  }
  if (!dialog) return mrCancel;
  Open_.push_back(name);
  // The window a modal dialog comes back to when it closes.
  QPointer<QWidget> owner = QApplication::activeWindow();
  const bool wasModal = dialog->testAttribute(Qt::WA_ShowModal);
  if (ShowModal) dialog->setAttribute(Qt::WA_ShowModal, true);
  dialog->show();
  QApplication::processEvents();
  QApplication::processEvents();
  if (OnShown) OnShown(name, *dialog);
  int result = mrCancel;
  auto it = Buttons.find(name);
  if (it != Buttons.end() && !it->second.empty()) {
    // Copied and removed before the click, since the click may open a dialog of the same name,
    // which must take the next caption.
    const QString caption = it->second.front();
    it->second.pop_front();
    if (QAbstractButton* b = ButtonByCaption(*dialog, caption)) {
      b->click();
      QApplication::processEvents();
      // A result of 0 is handed on as mrCancel, as is a widget that is no QDialog.
      if (auto* d = qobject_cast<QDialog*>(dialog)) result = d->result() != 0 ? d->result() : mrCancel;
    } else {
      MissingButtons << QString::fromStdString(name) + ": " + caption;
    }
  }
  if (dialog->isVisible()) dialog->hide();
  dialog->setAttribute(Qt::WA_ShowModal, wasModal);
  if (owner) {
    owner->activateWindow();
    QApplication::processEvents();
  }
  Open_.pop_back();
  return result;
}

TGalleryProgram::TGalleryProgram(int pointSize, std::shared_ptr<TempHome> home, bool splash)
    : Home_(home ? std::move(home) : std::make_shared<TempHome>()), OldFont_(QApplication::font())
{
  if (pointSize > 0) {
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    QApplication::setFont(font);
  }
  auto service = std::make_unique<TGalleryDialogs>();
  // The raw pointer is kept because ownership moves to the installed service; it is valid until
  // the destructor puts the old service back.
  Dialogs_ = service.get();
  OldService_ = SetDialogService(std::move(service));
  // As the program's main: the command line names no file.
  SetProgramArguments({});
  InstallScriptPrompts();
  // Otherwise closing the last visible window would ask the application to quit between two looks.
  QApplication::setQuitOnLastWindowClosed(false);
  TStartOptions options;
  options.Splash = splash;
  Run_ = std::make_unique<TProgramRun>(options);
  Run_->ShowMainWindow();
  if (!QTest::qWaitFor([this] { return Run_->MainForm().isVisible(); }, 60000)) {
    StartFault_ = "the main window did not come up after the splash";
    return;
  }
  (void)QTest::qWaitForWindowActive(&Run_->MainForm());
  // The start-up job opens the last file, the shipped sample at a first start.
  const bool opened = QTest::qWaitFor(
      [this] {
        // The file window can exist before its entries are read, so the wait is for a count above
        // zero.
        auto* file = dynamic_cast<IFileWindow*>(Main().FindChildWindow(fcActiveOrLast, ckFile));
        return file && file->Datei() && file->Datei()->Count() > 0;
      },
      60000);
  if (!opened) {
    StartFault_ = "the start did not open the sample file";
    return;
  }
  SampleFile_ = QString::fromStdString(
      dynamic_cast<IFileWindow*>(Main().FindChildWindow(fcActiveOrLast, ckFile))->Datei()->GetFileName());
  Settle();
  Started_ = true;
}

TGalleryProgram::~TGalleryProgram()
{
  // Windows closed at the end keep their horoscopes unsaved.
  Dialogs_->Buttons.clear();
  Dialogs_->Buttons["dlgHoroskopSpeichern"] = std::deque<QString>(64, QStringLiteral("Verwerfen"));
  // The program must end while the gallery's service is still in place, because closing unsaved
  // windows asks through it.
  Run_.reset();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetDialogService(std::move(OldService_));
  QApplication::setFont(OldFont_);
  SetProgramArguments({});
}

TMainForm& TGalleryProgram::Main() { return Run_->MainForm(); }

QList<QMdiSubWindow*> TGalleryProgram::Children() { return Main().MdiArea()->subWindowList(); }

void TGalleryProgram::Settle()
{
  QElapsedTimer t;
  t.start();
  // The first pump lets a requested calculation start before Running() is asked; the last one
  // delivers its results. After 60 seconds the wait ends without a report.
  Pump(60);
  while (t.elapsed() < 60000) {
    TAuslForm* list = TAuslForm::Instance();
    if (!list || !list->Engine.Running()) break;
    Pump(50);
  }
  Pump(60);
}

void TGalleryProgram::CloseAll()
{
  auto& buttons = Dialogs_->Buttons["dlgHoroskopSpeichern"];
  buttons = std::deque<QString>(16, QStringLiteral("Verwerfen"));
  for (QMdiSubWindow* w : Children()) w->close();
  Pump(30);
  // Unused answers are dropped so that a later save dialog does not take them.
  buttons.clear();
}

void TGalleryProgram::BackToFileWindow()
{
  Main().activateWindow();
  (void)QTest::qWaitForWindowActive(&Main());
  auto& buttons = Dialogs_->Buttons["dlgHoroskopSpeichern"];
  buttons = std::deque<QString>(16, QStringLiteral("Verwerfen"));
  auto* fileWindow = dynamic_cast<IFileWindow*>(Main().FindChildWindow(fcActiveOrLast, ckFile));
  // A file window without entries counts as none: it is closed with the others and the sample is
  // opened again.
  QMdiSubWindow* file = fileWindow && fileWindow->Datei() && fileWindow->Datei()->Count() > 0 ? fileWindow->MdiWindow() : nullptr;
  for (QMdiSubWindow* w : Children())
    if (w != file) w->close();
  Pump(30);
  buttons.clear();
  if (!file) {
    // The sample again, chosen in the Open dialog.
    Dialogs_->Files["HorOpenDialog"] = SampleFile_;
    Main().Action("menOpen")->trigger();
    Dialogs_->Files.clear();
    Settle();
    fileWindow = dynamic_cast<IFileWindow*>(Main().FindChildWindow(fcActiveOrLast, ckFile));
    if (!fileWindow) return;
    file = fileWindow->MdiWindow();
    for (QMdiSubWindow* w : Children())
      if (w != file) w->close();
    Pump(30);
  }
  Main().MdiArea()->setActiveSubWindow(file);
  ChooseEntry(0);
  Settle();
}

void TGalleryProgram::ChooseEntry(int index)
{
  auto* fileWindow = dynamic_cast<IFileWindow*>(Main().FindChildWindow(fcActiveOrLast, ckFile));
  if (!fileWindow) return;
  Main().MdiArea()->setActiveSubWindow(fileWindow->MdiWindow());
  // A real click, so the list reacts as it does for a user. The index counts from 0; without a
  // file window nothing happens.
  if (auto* list = fileWindow->MdiWindow()->findChild<QListView*>(QStringLiteral("lbDaten"))) {
    const QModelIndex entry = list->model()->index(index, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(entry).center());
  }
  Pump(20);
}
