/*
 * Connects the print server with the factories through which other code asks for printing. A list
 * print job owns its TPrintServer as a member, so destroying the job also runs the server's
 * destructor, which ends or discards the document.
 */
#include "core/string_lists.h"
#include "data/ui/list_print.h"
#include "data/ui/main_window.h"
#include "output/page_setup_dialog.h"
#include "output/print_server.h"
#include "output/rtf_export.h"

#include <QMdiArea>

namespace {

// The file window's list printed through the print service.
class TServerListPrintJob : public IListPrintJob {
public:
  bool BeginJob(bool offerSelection) override { return Server_.BeginJob(offerSelection); }
  bool SelectionOnly() const override { return Server_.SelectionOnly(); }
  void PrintHeading(int kind, const std::string& title) override { Server_.PrintHeading(kind, title, 0); }
  void PrintLines(const std::vector<std::string>& lines) override
  {
    TStringList list;
    for (const std::string& line : lines) list.Add(line);
    Server_.PrintLines(list);
  }

private:
  TPrintServer Server_;
};

}  // namespace

void InstallPrintService()
{
  PrintServerFactory() = [] { return std::make_unique<TPrintServer>(); };
  PageSetupDialogFactory() = []() -> std::unique_ptr<IPageSetupDialog> {
    // The main window is looked up whenever a dialog is made, not at registration; without an MDI
    // area the dialog gets no parent.
    QMdiArea* area = MainWindow().MdiArea();
    return std::make_unique<TdlgSeiteEinrichten>(area ? area->window() : nullptr);
  };
  ListPrintJobFactory() = [](QWidget*) -> std::unique_ptr<IListPrintJob> {
    return std::make_unique<TServerListPrintJob>();
  };
  InstallRtfExportServices();
}
