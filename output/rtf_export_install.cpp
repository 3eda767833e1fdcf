#include "calc/horoscope.h"
#include "output/rtf_export.h"
#include "output/wmf.h"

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
}
