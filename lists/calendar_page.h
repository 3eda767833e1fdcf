#pragma once
// The calendar page's "Sortieren" toggle: down groups the finished list by
// point, up computes it again in time order.

class QToolButton;
class TAuslForm;

void CalendarSortClicked(TAuslForm& form, QToolButton* button, bool down);
