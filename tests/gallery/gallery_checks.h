#pragma once
// What a user sees of a window, checked on the widgets as shown: the window
// has a usable size, nothing lies outside the widget that shows it, every
// field and button has the room its font needs and is not covered, and the
// lists, texts and drawings show something.

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

// The faults of the window's layout; empty when a user can see and reach
// every field and button.
QStringList LayoutFaults(QWidget& window);

// The window's caption as a title bar would cut it: the caption set in bold
// beside the room a title bar keeps for the window's icon and three buttons
// (at 96 dpi 32 pixels and three buttons of 46 beside a caption of 9 points,
// in proportion for larger fonts). Empty when the window is wide enough.
QStringList CaptionFaults(QWidget& window);

// A caption that names nothing: none at all, or the "Dialog" a form
// designer gives a new dialog.
QStringList BlankCaptionFaults(QWidget& window);

// The buttons of the window that speak English (Qt's own captions where
// the program or Qt's German texts should stand).
QStringList EnglishButtons(QWidget& window);

// The tabs of the window's notebooks that a user cannot see whole: behind
// the scroll arrows of a tab bar too narrow for them, or cut short.
QStringList HiddenTabs(QWidget& window);

// The content widgets (item views, texts, drawn areas) that show nothing;
// `checked` receives how many content widgets were looked at. A text field
// the user can type into counts as content even while it is empty.
QStringList EmptyContent(QWidget& window, int& checked);

// The thirds of the image's height ("top", "middle", "bottom") that hold
// one colour only: a drawing that fills only its top part leaves a bare
// band below.
QStringList BareBands(const QImage& image);

// A widget of the program's own class, not one of Qt's; the meta-object
// knows only classes declared as Q_OBJECT, the run-time type every class.
bool IsOwnClass(const QWidget& w);

// A widget's path of object names (or classes) below top, for reports.
QString WidgetPath(const QWidget& w, const QWidget* top);
