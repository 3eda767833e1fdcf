#pragma once
// A file dialog as the main window keeps it between uses: filter, index,
// title, folder, name and options stay set until the next command sets them
// again. Each use runs through the dialog service under the dialog's object
// name, so a test answers it by setting FileName (or Files) and returning OK.

#include <QObject>
#include <QString>
#include <QStringList>

// Option bits.
enum : int {
  foFileMustExist = 1,
  foAllowMultiSelect = 2,
  foPathMustExist = 4,
  foOverwritePrompt = 8,
};

class TFileDialog : public QObject {
  Q_OBJECT
public:
  enum TMode { fdOpen, fdSave };
  TFileDialog(TMode mode, const QString& name, QObject* parent);

  TMode Mode;
  QString Title;
  // "Description|pattern|Description|pattern..."
  QString Filter;
  int FilterIndex = 1;  // from 1
  int Options = 0;
  QString InitialDir;
  // The chosen file (with folder after OK) or the preset name.
  QString FileName;
  // All chosen files of a multiple selection, in the order given.
  QStringList Files;

  // True on OK; FileName and Files then hold the choice.
  bool Execute();
  // The pairs of the filter as Qt name filters ("Description (pattern)").
  QStringList NameFilters() const;
};
