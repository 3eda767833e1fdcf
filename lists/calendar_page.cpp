/*
 * Reacts to the sort toggle in one of three ways: it refuses while the engine runs, regroups the
 * lines already there, or sets the period up again and starts a new calculation.
 */
#include "lists/calendar_page.h"

#include "core/dialogs.h"
#include "calc/horoscope.h"
#include "lists/ausl_form.h"
#include "lists/calendar_list.h"

#include <QSignalBlocker>
#include <QToolButton>

void CalendarSortClicked(TAuslForm& form, QToolButton* button, bool down)
{
  auto* kind = static_cast<TCalendarList*>(form.Engine.Kind(ltCalendar));
  if (form.Engine.Running()) {
    // Keeps putting the button back from raising signals that would look like another click.
    const QSignalBlocker block(button);
    button->setChecked(false);
    ShowMessageForm("", "Sortierung erst nach Ende der Berechnung möglich", mtError, false, 0, "", 0, mbOK);
    return;
  }
  if (down) {
    std::string error;
    kind->SortByPoint(form.Engine, error);
    form.LayoutList();
    return;
  }
  form.Engine.InitListPeriod(ltCalendar, 1);
  form.LayoutList();
  form.Engine.RunListCalculation(0);
}
