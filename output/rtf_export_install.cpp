#include "calc/horoscope.h"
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
  void Line(const std::string& markup, const TTabListe& tabs) override { RtfExportLine(File_, markup, &tabs, false); }
  void Close() override { RtfExportClose(File_); }

private:
  TRtfExportFile File_;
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
