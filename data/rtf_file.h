#pragma once
// The RTF document writer: the interpretation texts write a styled RTF
// document through it, run by run and paragraph by paragraph. The document
// gets a font table, a colour table, a stylesheet from the paragraph styles,
// document properties, the page layout of the print settings, header and
// footer lines. A plain-text copy can be written beside it.
//
// The document header (everything up to the first paragraph) is written by
// the first content call, so header lines and styles added before it count.
// The buffer goes out in lines of at most 80 characters where the RTF allows.

#include "data/output_services.h"
#include "data/rtf_styles.h"

#include <cstdio>
#include <functional>
#include <string>

class TRtfFile : public IRtfFile {
public:
  TRtfFile() = default;
  ~TRtfFile() override;
  TRtfFile(const TRtfFile&) = delete;
  TRtfFile& operator=(const TRtfFile&) = delete;

  // Called with the document's name when a document was closed.
  std::function<void(const std::string& fileName)> OnClosed;

  void SetPlainTextCopy(bool on) override { PlainCopy_ = on; }
  bool Open(const std::string& fileName) override;
  void Close() override;
  void DefineStyle(const std::string& definition) override;
  void SetStyle(const std::string& style) override;
  void WriteText(const std::string& markup) override;
  void EndParagraph() override;
  void NewPage() override;
  void AddHeaderLine(const std::string& text) override;
  void AddFooterLine(const std::string& text) override;
  bool ParagraphOpen() const override { return HasText_; }

  // The document written (".rtf" unless the name ended in it in any case).
  const std::string& DocumentName() const { return Name_; }
  const TRtfData& Styles() const { return Data_; }
  int TextWidth() const { return TextWidth_; }
  int PaperWidth() const { return PaperW_; }
  int PaperHeight() const { return PaperH_; }

private:
  void WriteDocumentHeader();
  void ParagraphStart(const std::string& prefix, const std::string& styleName);
  void Flush();
  void WriteLine(const std::string& line);
  void PlainBreak();

  std::FILE* File_ = nullptr;
  std::string Name_;
  TRtfData Data_;
  std::string Buffer_;
  std::string Plain_;
  int TextWidth_ = 0, PaperW_ = 0, PaperH_ = 0;
  bool PlainCopy_ = false;
  bool Reformat_ = false;
  bool HeaderPending_ = false;
  bool Pre_ = false;
  bool HasText_ = false;
  bool WriteFailed_ = false;
};

// The document name: ".rtf" put in place of another extension; a name that
// ends in ".rtf" in any case stays as it is.
std::string RtfDocumentName(const std::string& fileName);
