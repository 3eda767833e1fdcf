// The main window's commands of the menu tree and its file commands. They
// arrive with the menu tree, the chart window and the file window; until
// then each of them does nothing, so that the keys, tool buttons and the
// start-up job that call them find their places already.
#include "shell/main_form.h"

#include "data/ui/detail_windows.h"

void TMainForm::OpenHoroscopeFile(const std::string& /*fileName*/, int /*position*/) {}
void TMainForm::Open1Click() {}
void TMainForm::Open2Click() {}
void TMainForm::Speichern1Click() {}
void TMainForm::Speichernunter1Click() {}
void TMainForm::EditToFrontClick() {}
void TMainForm::MRUFileClick(const std::string& /*fileName*/) {}
void TMainForm::NewHoroscopeCommand(int /*kind*/, int /*mode*/) {}
void TMainForm::Transit1Click() {}
void TMainForm::PlanetMenuFormulaPage() {}
void TMainForm::menDateiNeuClick() {}
void TMainForm::Radix1Click() {}
void TMainForm::menGrafikClick() {}
void TMainForm::menUhrClick() {}
void TMainForm::Notizen1Click() { ShowDetailsPage(1); }
void TMainForm::sbNebenClick() {}
