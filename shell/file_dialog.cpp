/*
 * Runs one open or save dialog from settings that outlive it: Execute builds a fresh QFileDialog
 * each time, fills it from the members and writes the choice back to them. NameFilters turns the
 * filter text into Qt's list, which serves both to preset a filter and to find the chosen one
 * again. Cancelling the Qt dialog empties Files but leaves FileName and FilterIndex as they were.
 */
#include "shell/file_dialog.h"

#include "core/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

TFileDialog::TFileDialog(TMode mode, const QString& name, QObject* parent) : QObject(parent), Mode(mode)
{
  setObjectName(name);
}

QStringList TFileDialog::NameFilters() const
{
  const QStringList parts = Filter.split('|');
  QStringList filters;
  // A description without a pattern after it is dropped: "A|*.a|B" has three parts and gives one
  // filter.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    // Qt reads the patterns from the last parentheses of the text. Most
    // descriptions end with their own patterns already (Qt matches names
    // without regard to case): those are shown as they are, the others get
    // their patterns added.
    const QString& description = parts[i];
    // For "Text (*.DAT)" the part after the last "(" is "*.DAT)", cut to "*.DAT" and compared with
    // the patterns.
    const bool named = description.endsWith(")") &&
                       description.mid(description.lastIndexOf('(') + 1).chopped(1).compare(
                           patterns, Qt::CaseInsensitive) == 0;
    filters << (named ? description : description + " (" + patterns + ")");
  }
  return filters;
}

bool TFileDialog::Execute()
{
  Files.clear();
  const auto show = [this]() -> int {
    QFileDialog dialog(qobject_cast<QWidget*>(parent()), Title);
    dialog.setAcceptMode(Mode == fdSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (Mode == fdOpen)
      dialog.setFileMode((Options & foAllowMultiSelect) ? QFileDialog::ExistingFiles
                         : (Options & foFileMustExist)  ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    else
      dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Options & foOverwritePrompt));
    const QStringList filters = NameFilters();
    dialog.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size()) dialog.selectNameFilter(filters[FilterIndex - 1]);
    if (!InitialDir.isEmpty()) dialog.setDirectory(InitialDir);
    const QString name = QFileInfo(FileName).fileName();
    if (!name.isEmpty() && !name.contains('*')) dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted) return mrCancel;
    Files = dialog.selectedFiles();
    FileName = Files.value(0);
    // indexOf gives -1 for no match, so FilterIndex becomes 0 and the next run presets no filter.
    FilterIndex = filters.indexOf(dialog.selectedNameFilter()) + 1;
    return mrOk;
  };
  const int result = RunModalDialog(objectName().toStdString(), this, show);
  if (result != mrOk) return false;
  // An answer given without the Qt dialog may set only FileName; Files then gets that one entry.
  if (Files.isEmpty() && !FileName.isEmpty()) Files << FileName;
  return true;
}
