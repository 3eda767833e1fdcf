#pragma once
// Printing a list of markup lines: the print job the horoscope-file window
// uses for its list. The printing subsystem may register a full print server
// here; until then a plain job prints through the platform's print dialog
// (a PDF file when no printer is installed), the lines with their tab stops,
// page by page.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

class IListPrintJob {
public:
  virtual ~IListPrintJob() = default;
  // The print dialog, its "selection" range offered when asked for; false
  // when the user cancelled (nothing is printed then).
  virtual bool BeginJob(bool offerSelection) = 0;
  // The user chose to print the selection only.
  virtual bool SelectionOnly() const = 0;
  // The heading of a listing (kind 0: a file's list) with its title.
  virtual void PrintHeading(int kind, const std::string& title) = 0;
  // Prints the tabbed markup lines page by page and ends the job.
  virtual void PrintLines(const std::vector<std::string>& lines) = 0;
};

using TListPrintJobFactory = std::function<std::unique_ptr<IListPrintJob>(QWidget* owner)>;
inline TListPrintJobFactory& ListPrintJobFactory()
{
  static TListPrintJobFactory factory;
  return factory;
}

// The registered job, or the plain one.
std::unique_ptr<IListPrintJob> MakeListPrintJob(QWidget* owner);
