#include "data/ui/rtf_file_editor.h"

#include "core/log.h"
#include "core/rtf_reader.h"
#include "core/ui/high_edit.h"
#include "data/output_services.h"
#include "data/rtf_file.h"

#include <QApplication>
#include <QPointer>

namespace {

// The writer's preview in the rich-text editor; an editor that went away
// takes nothing more.
class TEditorPreview : public IRtfPreview {
public:
  explicit TEditorPreview(THighEditPro* editor) : Editor_(editor) {}

  void Load(const std::string& rtf) override
  {
    if (!Editor_) return;
    Editor_->clear();
    if (!Append(rtf)) Beep();
  }
  bool Append(const std::string& rtf) override
  {
    if (!Editor_) return true;
    try {
      Editor_->MoveCaretToEnd();
      Editor_->InsertRtf(rtf);
      return true;
    } catch (const ERtfError& e) {
      // The writer's own output: a failure is a fault worth a log line.
      LogMsg(1, std::string("RTF-Vorschau nicht lesbar: ") + e.what());
      return false;
    }
  }
  void Beep() override { QApplication::beep(); }

private:
  QPointer<THighEditPro> Editor_;
};

}  // namespace

void InstallRtfFileWriter()
{
  RtfFileFactory() = [](THighEditPro* editor) -> std::unique_ptr<IRtfFile> {
    auto writer = std::make_unique<TRtfFile>();
    if (editor) writer->SetPreview(std::make_unique<TEditorPreview>(editor));
    return writer;
  };
}
