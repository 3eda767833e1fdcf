#include "shell/program_modules.h"

#include "calc/aspects.h"
#include "calc/kinds/kind_factory.h"
#include "cartography/akg_form.h"
#include "cartography/place_picker.h"
#include "chart/chart_layouts.h"
#include "chart/graf_form.h"
#include "chart/my_canvas.h"
#include "core/settings_display.h"
#include "data/aaf_file.h"
#include "data/ui/entry_dialog.h"
#include "data/ui/file_window_form.h"
#include "data/ui/rtf_file_editor.h"
#include "details/text_form.h"
#include "formula/formula_services.h"
#include "formula/position_columns.h"
#include "formula/ui/deutungs_form.h"
#include "lists/ausl_form.h"
#include "output/print_server.h"
#include "shell/file_dialog.h"
#include "shell/main_form.h"
#include "shell/search_formula.h"
#include "shell/window_dialog_hooks.h"
#include "timegraph/lingrf_form.h"

void InstallProgramModules()
{
  InstallDisplaySettingsHooks();
  InstallAspectSetHooks();
  InstallAafFileClass();
  InstallHoroscopeKinds();
  InstallPlanetColours();
  InstallChartLayoutClass();
  InstallFormulaServices();
  // The chart draws a formula point by the display form of its formula.
  SetFormulaDisplayHook(FormelDisplayMarkup);
  InstallEntryDialog();
  InstallPlacePicker();
  InstallFileWindow();
  InstallSearchFormula();
  InstallChartWindow();
  InstallPrintService();
  InstallRtfFileWriter();
  InstallInterpretationWindow();
  InstallEventListWindow();
  InstallDetailsWindow();
  InstallMapWindow();
  InstallTimeGraphWindow();
  InstallWindowDialogHooks();
  // The map saves through the main window's metafile dialog.
  AkgMetafileDialogHook() = [](const std::string& what, std::string& fileName) {
    auto* main = dynamic_cast<TMainForm*>(&MainWindow());
    if (!main || !main->ExecuteMetafileDialog(what)) return false;
    fileName = main->SaveDialog()->FileName.toStdString();
    return true;
  };
  // The window subsystems register their factories here as they arrive
  // (data/ui/*_window.h, data/output_services.h, the start forms).
}
