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
#include <memory>
#include <string>

// The rich-text control that shows the document while it is written.
class IRtfPreview {
public:
  virtual ~IRtfPreview() = default;
  // Replaces the control's content by this document.
  virtual void Load(const std::string& rtf) = 0;
  // Appends a document at the end of the content; false when it cannot be read.
  virtual bool Append(const std::string& rtf) = 0;
  // The failure signal of the control (a beep).
  virtual void Beep() {}
};

// The paper size in centimetres from the printer; false when none is known
// (A4 then). The printing subsystem installs it.
std::function<bool(double& widthCm, double& heightCm)>& RtfPaperSizeSource();

class TRtfFile : public IRtfFile {
public:
  TRtfFile() = default;
  ~TRtfFile() override;
  TRtfFile(const TRtfFile&) = delete;
  TRtfFile& operator=(const TRtfFile&) = delete;

  // Called with the document's name when a document was closed.
  std::function<void(const std::string& fileName)> OnClosed;
  // The preview; the writer owns it.
  void SetPreview(std::unique_ptr<IRtfPreview> preview) { Preview_ = std::move(preview); }
  IRtfPreview* Preview() const { return Preview_.get(); }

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
  void WriteCompanion(const std::string& path, const std::string& bytes);
  void ParagraphStart(const std::string& prefix, const std::string& styleName);
  void Flush();
  void WriteLine(const std::string& line);
  void PlainBreak();

  // The preview's side of the document.
  void PreviewOpen();
  void PreviewPass();
  void PreviewParagraphEnd();
  void PreviewParagraphStart();
  void PreviewFormatting();
  void PreviewRowEnd();
  void PreviewText(const std::string& rtf);
  void PreviewPage();
  void PreviewClose();
  std::string SpaceAfterSpacer() const;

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
  // Why the first companion file (layout, plain text) could not be written.
  std::string CompanionError_;
  std::string Written_;  // the document up to the preview's opening

  std::unique_ptr<IRtfPreview> Preview_;
  bool PvOpen_ = false;
  std::string PvBody_;
  int PvSpaceBefore_ = 0, PvSpaceAfter_ = 0;  // half-points
  bool PvRowPending_ = false, PvAtStart_ = false, PvTable_ = false, PvEnded_ = false, PvText_ = false;
  int PvFrameDistance_ = 0;
};

// The document name: ".rtf" put in place of another extension; a name that
// ends in ".rtf" in any case stays as it is.
std::string RtfDocumentName(const std::string& fileName);
