#pragma once
// The data-entry dialog as the main window uses it: the one dialog through
// which every horoscope of every kind is entered. The main window creates it
// once at start through the factory (registered by InstallEntryDialog) and
// keeps it for the whole run.
//
// For each request: SetupForKind with a base horoscope (or none) and a kind
// code, then Execute. After 1 ("Grafik") and 6 ("Speichern") the new
// horoscope stands in the new-horoscope slot of the hand-over
// (calc/global_data.h); the caller takes it from there.

#include <functional>
#include <memory>

class QWidget;
class THorBasis;

enum : int { erGrafik = 1, erCancel = 2, erSpeichern = 6 };

class IEntryDialog {
public:
  virtual ~IEntryDialog() = default;
  // Prepares the dialog and its entry horoscope for one request; the base is
  // copied from, never kept.
  virtual void SetupForKind(THorBasis* base, int kind) = 0;
  // Prepares the dialog for the kind with the given horoscope itself as the
  // entry, every field as it holds it: an entry that could not be stored
  // comes back as it was typed.
  virtual void ResumeEntry(int kind, std::unique_ptr<THorBasis> entry) = 0;
  // Shows the dialog modally (through the dialog service, "TdlgEingabe"):
  // 1 Grafik, 6 Speichern, 2 Abbruch.
  virtual int Execute() = 0;
  // A running-clock radix of the present moment at the clock place into the
  // new-horoscope slot, without showing the dialog.
  virtual void MakeNowHoroscope() = 0;
  virtual QWidget* Widget() = 0;
};

using TEntryDialogFactory = std::function<std::unique_ptr<IEntryDialog>(QWidget* parent)>;
TEntryDialogFactory& EntryDialogFactory();

// Makes the dialog of data_entry_dialog.h the factory's product.
void InstallEntryDialog();
