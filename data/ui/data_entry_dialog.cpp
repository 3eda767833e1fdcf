// Stand-in until the data-entry dialog lands: only the factory, which stays
// empty, so that the commands needing the dialog find none.
#include "data/ui/entry_dialog.h"

TEntryDialogFactory& EntryDialogFactory()
{
  static TEntryDialogFactory factory;
  return factory;
}
