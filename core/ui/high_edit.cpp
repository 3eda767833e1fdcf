#include "core/ui/high_edit.h"

#include "core/rtf_reader.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

THighEditPro::THighEditPro(QWidget* parent) : QTextEdit(parent) {}

void THighEditPro::MoveCaretToEnd() { moveCursor(QTextCursor::End); }

void THighEditPro::InsertRtf(std::string_view rtf)
{
  // Read first: a text that fails leaves the control as it was.
  const std::unique_ptr<QTextDocument> doc = ReadRtfDocument(rtf);
  QTextCursor cursor = textCursor();
  cursor.insertFragment(QTextDocumentFragment(doc.get()));
  setTextCursor(cursor);
}
