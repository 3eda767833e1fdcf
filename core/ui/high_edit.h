#pragma once
// The rich-text control of the interpretation window.
//
// RTF is read by the program's own reader (core/rtf_reader.h) and inserted at
// the caret as a document fragment; the clipboard is never touched, so what
// the user copied stays there.

#include <QTextEdit>

#include <string_view>

class THighEditPro : public QTextEdit {
  Q_OBJECT
public:
  explicit THighEditPro(QWidget* parent = nullptr);

  // The caret goes behind the end of the text.
  void MoveCaretToEnd();
  // Inserts RTF at the caret; the caret stands behind the inserted text then.
  // A text that cannot be read raises ERtfError and inserts nothing.
  void InsertRtf(std::string_view rtf);
  // Called after an RTF text was loaded; does nothing.
  void NoOp() {}
};
