/*
 * Passes the file window's commands on to the main form and turns the answers into standard
 * strings. The file commands run the form's method first and then read the choice from the form's
 * OpenDialog, also after saving or copying. An empty string or a false return means that nothing
 * was chosen.
 */
#include "shell/main_file_commands.h"

#include "core/dialogs.h"
#include "core/ui/font_choice.h"
#include "data/ui/file_commands.h"
#include "shell/file_dialog.h"
#include "shell/main_form.h"

#include <QFontDialog>

namespace {

class TMainFileCommands : public IFileCommands {
public:
  explicit TMainFileCommands(TMainForm& form) : Form(form) {}

  std::string ExecuteCopyToFileDialog() override { return Chosen(Form.ExecuteCopyToFileDialog()); }
  std::string ExecuteSearchHitsDialog() override { return Chosen(Form.ExecuteSearchHitsDialog()); }
  std::string ExecuteSaveToFileDialog() override { return Chosen(Form.ExecuteSaveToFileDialog()); }

  bool ExecuteSearchFilesDialog(std::vector<std::string>& names) override
  {
    names.clear();
    // The list is already empty here, so a cancel leaves no old names with the caller.
    if (!Form.ExecuteSearchFilesDialog()) return false;
    for (const QString& name : Form.OpenDialog()->Files) names.push_back(name.toStdString());
    // A single choice may stand only in FileName.
    if (names.empty() && !Form.OpenDialog()->FileName.isEmpty())
      names.push_back(Form.OpenDialog()->FileName.toStdString());
    return !names.empty();
  }

  void OpenRecentFile(const std::string& name) override { Form.MRUFileClick(name); }
  void ChartCommand() override { Form.menGrafikClick(); }

  bool FontCommand(std::string& family, int& points) override
  {
    QFontDialog dialog(&Form);
    dialog.setObjectName("FontDialog");
    GiveFontListsRoom(dialog);
    QFont font(QString::fromStdString(family));
    // QFont takes only sizes above 0; otherwise the default size stays.
    if (points > 0) font.setPointSize(points);
    dialog.setCurrentFont(font);
    // Read before the dialog runs, so ConfirmedFont gets the font asked for, the one shown at
    // first and the one at the end.
    const QFont shown = dialog.currentFont();
    if (RunModalDialog("FontDialog", &dialog, [&dialog] { return dialog.exec(); }) != QDialog::Accepted)
      return false;
    // After OK the dialog's current font is the one it returns as selected.
    const QFont chosen = ConfirmedFont(font, shown, dialog.currentFont());
    family = chosen.family().toStdString();
    // pointSize is -1 for a font sized in pixels; the caller's size then stays.
    points = chosen.pointSize() > 0 ? chosen.pointSize() : points;
    return true;
  }

private:
  // The argument is worked out before this call, so FileName already holds the new choice.
  std::string Chosen(bool ok) const { return ok ? Form.OpenDialog()->FileName.toStdString() : std::string(); }

  // Held by reference: the form must outlive this object.
  TMainForm& Form;
};

}  // namespace

std::unique_ptr<IFileCommands> MakeMainFileCommands(TMainForm& form)
{
  return std::make_unique<TMainFileCommands>(form);
}
