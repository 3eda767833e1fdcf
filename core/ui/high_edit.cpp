#include "core/ui/high_edit.h"

#include "core/rtf_reader.h"

#include <QTextBlock>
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
  const int start = cursor.selectionStart();
  cursor.insertFragment(QTextDocumentFragment(doc.get()));
  // Paragraph words belong to the paragraph mark: the paragraph that the
  // first inserted mark ends takes the format of the first inserted paragraph.
  QTextCursor second(doc.get());
  const bool tableFirst = second.movePosition(QTextCursor::NextBlock) && second.currentTable();
  if (doc->blockCount() > 1 && !tableFirst) {
    QTextCursor first(document());
    first.setPosition(start);
    first.setBlockFormat(doc->firstBlock().blockFormat());
  }
  setTextCursor(cursor);
}
