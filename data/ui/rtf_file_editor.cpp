#include "data/ui/rtf_file_editor.h"

#include "core/log.h"
#include "core/rtf_reader.h"
#include "core/ui/high_edit.h"
#include "data/output_services.h"
#include "data/rtf_file.h"

#include <QApplication>
#include <QFile>
#include <QPointer>

void InstallRtfFileWriter()
{
  RtfFileFactory() = [](THighEditPro* editor) -> std::unique_ptr<IRtfFile> {
    auto writer = std::make_unique<TRtfFile>();
    if (editor) {
      writer->OnClosed = [guard = QPointer<THighEditPro>(editor)](const std::string& fileName) {
        if (!guard) return;
        QFile file(QString::fromStdString(fileName));
        if (!file.open(QIODevice::ReadOnly)) return;
        const QByteArray bytes = file.readAll();
        guard->clear();
        try {
          guard->InsertRtf(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        } catch (const ERtfError& e) {
          // The writer's own output: a failure is a fault worth a log line.
          QApplication::beep();
          LogMsg(1, std::string("RTF-Dokument nicht lesbar: ") + e.what());
        }
        guard->moveCursor(QTextCursor::Start);
      };
    }
    return writer;
  };
}
