#include "calc/horoscope.h"
#include "core/string_lists.h"
#include "core/tab_list.h"
#include "data/rtf_file.h"
#include "output/page_geometry.h"
#include "output/rtf_export.h"
#include "output/wmf.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The direct export as the lower layers reach it.
class TRtfExporter : public IRtfExport {
public:
  bool Open(const std::string& fileName, const std::string& title) override
  {
    return RtfExportOpen(File_, fileName, title);
  }
  void Chart(THorBasis& horoscope, const std::string& metafileName) override
  {
    RtfExportChart(File_, horoscope, metafileName);
  }
  // The window's stops belong to its screen font: the lines wait for the
  // close, where their stops are measured in the document's own font.
  void Line(const std::string& markup, const TTabListe&) override { Lines_.Add(markup); }
  void Close() override
  {
    TTabListe tabs;
    RtfExportTabs(Lines_, tabs);
    for (int i = 0; i < Lines_.GetCount(); ++i) RtfExportLine(File_, Lines_.Get(i), &tabs, false);
    Lines_.Clear();
    RtfExportClose(File_);
  }

private:
  TRtfExportFile File_;
  TStringList Lines_;
};

}  // namespace

void InstallRtfExportServices()
{
  RtfExportFactory() = [] { return std::make_unique<TRtfExporter>(); };
  MetafileFactory() = [](int width, int height) { return std::make_unique<TWMF>(width, height); };
  // The document writer lays its pages out on the printer's paper; without
  // a printer it keeps A4.
  RtfPaperSizeSource() = [](double& widthCm, double& heightCm) {
    if (QPrinterInfo::defaultPrinter().isNull()) return false;
    QPrinter printer(QPrinter::HighResolution);
    PageMetrics metrics;
    ReadPageMetrics(printer, metrics);
    widthCm = metrics.PaperWidth;
    heightCm = metrics.PaperHeight;
    return widthCm > 0 && heightCm > 0;
  };
}
