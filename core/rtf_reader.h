#pragma once
// Reader for the RTF that the program's own writers produce: the direct export,
// the document writer and its preview. It turns the text into a QTextDocument
// that a text edit can take at its caret.
//
// Understood: the font table (a font of the old 8-bit symbol layout, by its
// name or its symbol character set, is mapped through the symbol table), the
// colour table, paragraph words (\par \pard \q? \fi \li \ri \sb \sa \tx with
// \tqr \tqc \tqdec, \shading, \page, \line, \tab), character words (\plain \b
// \i \ul \strike \sub \super \nosupersub \f \fs \cf \cb \highlight), "\'hh" in
// Windows-1252, "\uN" with \uc, the usual symbols (\~ \- \_ \emdash ...), table
// rows (\trowd \trleft \cellx \clbrdr? \clshdng \intbl \cell \row) and the
// result of a field. Unknown words are skipped; groups that begin with "\*",
// and those that hold no text to show (stylesheet, info, header and footer,
// pictures), are dropped.
//
// The text is 8-bit: bytes above 127 outside an escape are Windows-1252, as in
// the files. A text that is not RTF (no "{\rtf" at its start), whose braces do
// not balance, or that nests groups beyond any sensible depth raises
// ERtfError; nothing of it is returned then.

#include "core/exceptions.h"

#include <memory>
#include <string_view>

class QTextDocument;

class ERtfError : public Exception
{
public:
  using Exception::Exception;
};

// The RTF as a new document.
std::unique_ptr<QTextDocument> ReadRtfDocument(std::string_view rtf);
