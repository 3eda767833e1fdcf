/*
 * Holds the table of menu paths the gallery visits and turns the text fields of a row into actions
 * on the running program. PrepareGalleryRow brings the program to the state a row starts from,
 * ScriptGalleryAnswers loads the buttons its dialogs will need, and ClickGalleryItem carries out
 * one step of it. Preparing has to come before scripting, because preparing clicks menu items
 * itself and overwrites the answers of the save dialog. Problems are appended to the caller's list
 * as text and do not stop the run.
 */
#include "gallery_rows.h"

#include "gallery_program.h"

#include "chart/graf_form.h"
#include "shell/main_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <vector>

namespace {

// One row per menu path: a new window adds one row.

constexpr const char* kNoHelp = "Es ist keine Hilfedatei installiert.";
// Written as dialog name, "=", caption: when TdlgEingabe is shown, its button "Grafik" is pressed.
// One caption serves one showing, so a second showing of the dialog in the same row would be
// closed as by Escape. Rows that meet a dialog twice list two captions, as
// "dlgTransitParameter=OK,OK" does for the parameters asked before the list and again from its
// options button.
constexpr const char* kEntry = "TdlgEingabe=Grafik";

// clang-format off
const TRow kRows[] = {
    {"Start", "Start", frStart, "", "", shWindow, ""},

    {"Datei", "Datei/Neu/Datei", frFile, "menDateiNeu", "", shBare, ""},
    {"Datei", "Datei/Neu/Horoskop", frFile, "menHoroskopNeu", kEntry, shWindow, ""},
    {"Datei", "Datei/Öffnen...", frFile, "menOpen", "", shDialogs, ""},
    {"Datei", "Datei/Speichern unter...", frFile, "menSpeichernunter", "", shDialogs, ""},
    {"Datei", "Datei/Löschen...", frFile, "menDelFile", "", shDialogs, ""},
    {"Datei", "Datei/Export/Export Rtf mit Horoskopen", frFile, "menExportRtfGrafik", "", shDialogs, ""},
    {"Datei", "Datei/Export/Export Rtf ohne Horoskope", frFile, "menExportRtf", "", shDialogs, ""},
    {"Datei", "Datei/Export/Text-Tabelle", frFile, "menExportData", "", shDialogs, ""},
    {"Datei", "Datei/Export/Export Rtf mit Horoskopen (ohne Datei)", frEmpty, "menExportRtfGrafik", "", shAnswer, ""},
    {"Datei", "Datei/Export/Export Rtf ohne Horoskope (ohne Datei)", frEmpty, "menExportRtf", "", shAnswer, ""},
    {"Datei", "Datei/Export/Text-Tabelle (ohne Datei)", frEmpty, "menExportData", "", shAnswer, ""},

    {"Horoskop", "Horoskop/Radix...", frFile, "menRadix", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Solar...", frFile, "menSolar", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Lunar...", frFile, "menLunar", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Lunation...", frFile, "menLunation", kEntry, shWindow, ""},
    // A Personar asks more than the entry dialog shows at first.
    {"Horoskop", "Horoskop/Personare...", frFile, "menPersonare", "", shDialogs, ""},
    {"Horoskop", "Horoskop/Transit...", frFile, "menTransit", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Heliozentrisch...", frFile, "menHelioz", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/1-Primär nach Kühr...", frFile, "menPrimaer", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/2-Sekundär...", frFile, "menSekundr", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/3-Tertiär...", frFile, "menTertiaer", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Sonnenbogen...", frFile, "menSonnenbogen", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Mondbogen...", frFile, "menMondbogen", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Grad-Dir...", frFile, "menGradDir", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Multiple...", frFile, "menMulti", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Tages-Horoskop...", frFile, "menTagesHoroskop", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Pränatal...", frFile, "menPraenatal", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Tagesstadthoroskop...", frFile, "menTSH", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Orts-Horoskop...", frFile, "menOrtsHoroskop", kEntry, shWindow, ""},
    {"Horoskop", "Horoskop/Uhr", frFile, "menUhr", "", shWindow, ""},

    {"Grafik", "Grafik/Horoskop", frFile, "menHoroskop", "", shWindow, ""},
    {"Grafik", "Grafik/Klassisch", frFile, "menKlassik", "", shWindow, ""},
    {"Grafik", "Grafik/Mundan", frFile, "menMundan", "", shWindow, ""},
    {"Grafik", "Grafik/Siderisch (Ayanamsa)", frFile, "menAyanamsa", "", shWindow, ""},
    {"Grafik", "Grafik/Fixsterne", frFile, "menFixsterne", "", shWindow, ""},
    {"Grafik", "Grafik/90°-Kreis außen", frFile, "men90Kreis", "", shWindow, ""},
    {"Grafik", "Grafik/30°-Kreis außen", frFile, "men30Kreis", "", shWindow, ""},
    {"Grafik", "Grafik/XX°-Kreis außen", frFile, "menXXKreis", "", shWindow, ""},
    {"Grafik", "Grafik/Harmonic", frFile, "menHarmonic", "", shWindow, ""},
    {"Grafik", "Grafik/Hamburger Schule", frFile, "menHamburger", "", shWindow, ""},
    // The classic wheel again, for the rows after.
    {"Grafik", "Grafik/Klassisch (zurück)", frFile, "menKlassik", "", shWindow, ""},
    {"Grafik", "Grafik/Kartografie", frFile, "menAkg", "", shWindow, ""},
    {"Grafik", "Grafik/Lineargrafik", frFile, "menLineargrafik", "", shWindow, ""},

    {"Paarbearbeitung", "Paarbearbeitung/Doppel-Bild", frPair, "menDoppelBild", "", shWindow, ""},
    {"Paarbearbeitung", "Paarbearbeitung/Paar-Aspekte", frPair, "menPaarAspekte", "", shWindow, ""},
    {"Paarbearbeitung", "Paarbearbeitung/Paar-Halbsummen", frPair, "menPaarHalbsummen", "", shWindow, ""},
    {"Paarbearbeitung", "Paarbearbeitung/Combin...", frPair, "menCombin", kEntry, shWindow, ""},
    {"Paarbearbeitung", "Paarbearbeitung/Composit...", frPair, "menComposit", kEntry, shWindow, ""},
    {"Paarbearbeitung", "Paarbearbeitung/SVH...", frPair, "menSVH", kEntry, shWindow, ""},
    {"Paarbearbeitung", "Paarbearbeitung/Mehrfach-Combin...", frFile, "menXCombin", "", shAnswer,
     "Für diese Berechnung müssen mindestens\r\nzwei Horoskope markiert sein!"},
    {"Paarbearbeitung", "Paarbearbeitung/Mehrfach-Composit...", frFile, "menXComposit", "", shAnswer,
     "Für diese Berechnung müssen mindestens\r\nzwei Horoskope markiert sein!"},

    {"Ausdruck", "Ausdruck/Horoskopdruck", frChart, "menHoroskopdruck", "", shDialogs, ""},
    {"Ausdruck", "Ausdruck/Stapeldruck", frFile, "menStapeldruck", "", shAnswer,
     "Für den Stapeldruck muß mindestens\r\nein Horoskop markiert sein!"},
    {"Ausdruck", "Ausdruck/Seite einrichten...", frFile, "menSeiteeinrichten", "", shDialogs, ""},

    {"Liste", "Liste/Transitliste", frFile, "menTransitliste", "dlgTransitParameter=OK", shWindow, ""},
    {"Liste", "Liste/Transitliste (aus der Grafik)", frChart, "menTransitliste", "dlgTransitParameter=OK", shWindow, ""},
    // The file window's entry is another than the chart's.
    {"Liste", "Liste/Transitliste (aus der Grafik, andere Datei-Auswahl)", frChart,
     "entry:1|activate:chart|menTransitliste", "dlgTransitParameter=OK", shWindow, ""},
    {"Liste", "Liste/Direktionsliste", frFile, "menDirektionsliste", "dlgDirektionsParameter=OK", shWindow, ""},
    {"Liste", "Liste/Rhythmus-Liste", frFile, "menRhythmusliste", "dlgRhythmusParameter=OK", shWindow, ""},
    {"Liste", "Liste/Dasa-Liste", frFile, "menDasaListe", "dlgDasaParameter=OK", shWindow, ""},
    {"Liste", "Liste/Kalenderliste", frFile, "menMundanliste", "dlgMundan=OK", shWindow, ""},
    {"Liste", "Liste/Elemente", frFile, "menElemente", "", shWindow, ""},
    {"Liste", "Liste/Aspekte", frFile, "menAspekte", "", shWindow, ""},
    {"Liste", "Liste/Aspektstellen", frFile, "menAspektstellen", "", shWindow, ""},
    {"Liste", "Liste/Halbsummen", frFile, "menHalbsummen", "", shWindow, ""},
    // A fresh install defines no sensitive points yet.
    {"Liste", "Liste/sensitive Punkte", frFile, "menSensitivePunkte", "", shBare, ""},
    {"Liste", "Liste/Gesamtliste", frFile, "menGesamtliste", "", shWindow, ""},
    {"Liste", "Liste/Fixsternliste", frFile, "menFixsternliste", "", shWindow, ""},
    {"Liste", "Liste/Speculum", frFile, "menSpeculum", "", shWindow, ""},
    {"Liste", "Liste/Traditional", frFile, "menTraditional", "", shWindow, ""},

    {"Texte", "Texte/Notizen", frFile, "menNotizen", "", shWindow, ""},
    {"Texte", "Texte/Weitere Deutungstexte...", frFile, "menDeutung", "", shDialogs, ""},

    {"Einstellungen", "Einstellungen/Uhrparameter...", frFile, "menUhrparameter", "", shDialogs, ""},
    {"Einstellungen", "Einstellungen/Aspekt-Orben...", frFile, "menAspektOrben", "TdlgAuswahl=Ändern,Schließen",
     shDialogs, ""},
    {"Einstellungen", "Einstellungen/Planetenauswahl...", frFile, "menPlanetenAuswahl", "", shDialogs, ""},
    {"Einstellungen", "Einstellungen/Planetensätze...", frFile, "menPlanetensaetze", "", shDialogs, ""},
    {"Einstellungen", "Einstellungen/Ayanamsa...", frFile, "menAyanamsa1", "", shDialogs, ""},
    {"Einstellungen", "Einstellungen/Symbol-Auswahl...", frFile, "menSymbol", "", shDialogs, ""},
    {"Einstellungen", "Einstellungen/Farbeinstellung...", frFile, "menFarbeinstellung", "", shDialogs, ""},
    {"Einstellungen", "Einstellungen/Benutzer-Information...", frFile, "menBenutzerInformation", "", shDialogs, ""},
    {"Einstellungen", "Einstellungen/Verzeichnisse...", frFile, "menVerzeichnisse", "", shDialogs, ""},

    {"Hilfe", "Hilfe/Inhalt", frFile, "menInhalt", "", shAnswer, kNoHelp},
    {"Hilfe", "Hilfe/Suchen...", frFile, "menSuchen", "", shAnswer, kNoHelp},
    {"Hilfe", "Hilfe/Info...", frFile, "menAbout", "", shDialogs, ""},

    {"Grafikfenster", "Grafik bearbeiten/Grafikdefinition...", frChart, "chart:menGrafikdefinition", "", shDialogs, ""},
    {"Grafikfenster", "Grafik bearbeiten/Grafik speichern", frChart, "chart:menGrafikSpeichern", "", shDialogs, ""},
    {"Grafikfenster", "Grafik bearbeiten/Methode/Korrektur", frChart, "chart:menKorrektur", "",
     shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/Methode/Ereignis", frChart, "chart:menEreignis", "", shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/Methode/Aspekte", frChart, "chart:menAspekt", "", shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/Methode/Rhythmus", frChart, "chart:menRhythmus", "", shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/Methode/Halbsummen", frChart, "chart:menHalbsumme", "", shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/Methode/Punkt-Aspekt", frChart, "chart:menPunktAspekt", "", shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/Methode/Punkt-Aspekt (aus)", frChart, "chart:menPunktAspekt", "", shWindow,
     ""},
    {"Grafikfenster", "Grafik bearbeiten/Aspekte", frChart, "chart:menAspekteF", "", shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/Halbsummen-Baum", frChart, "chart:menHalbsummeF", "", shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/Punkt-Aspekt", frChart, "chart:menPunktAspektF", "", shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/Dominanten-Verkettung", frChart, "chart:menDominantenVerkettungF", "",
     shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/Haus-Drehung", frChart, "chart:menHausDrehungF", "", shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/keine Funktion", frChart, "chart:menKeineFunktionF", "", shWindow, ""},
    {"Grafikfenster", "Grafik bearbeiten/Häusertausch", frPair, "menDoppelBild|menDoppelBild|chart:menHaeusertausch", "", shWindow,
     ""},
    {"Grafikfenster", "Grafik bearbeiten/Horoskope tauschen", frChart, "menTransit|chart:menHoroskopeTauschen", kEntry,
     shWindow, ""},
    {"Grafikfenster", "Grafikfenster/Planetenauswahl", frChart, "button:sbPlaneten", "", shDialogs, ""},

    {"Listenseiten", "Transite/Optionen", frFile, "menTransitliste|button:sbOptionen0", "dlgTransitParameter=OK,OK",
     shDialogs, ""},
    {"Listenseiten", "Transite/Radix-Orben", frFile, "menTransitliste|button:sbAspOrbW0", "dlgTransitParameter=OK",
     shDialogs, ""},
    {"Listenseiten", "Transite/Orben", frFile, "menTransitliste|button:sbAspOrb0", "dlgTransitParameter=OK",
     shDialogs, ""},
    {"Listenseiten", "Direktionen/Optionen", frFile, "menDirektionsliste|button:sbOptionen1",
     "dlgDirektionsParameter=OK,OK", shDialogs, ""},
    {"Listenseiten", "Direktionen/Radix-Orben", frFile, "menDirektionsliste|button:sbAspOrbW1",
     "dlgDirektionsParameter=OK", shDialogs, ""},
    {"Listenseiten", "Direktionen/Orben", frFile, "menDirektionsliste|button:sbAspOrb1", "dlgDirektionsParameter=OK",
     shDialogs, ""},
    {"Listenseiten", "Kalenderliste/Optionen", frFile, "menMundanliste|button:sbOptionen2", "dlgMundan=OK,OK",
     shDialogs, ""},
    {"Listenseiten", "Rhythmus-Liste/Optionen", frFile, "menRhythmusliste|button:sbOptionen3",
     "dlgRhythmusParameter=OK,OK", shDialogs, ""},
    {"Listenseiten", "Rhythmus-Liste/Aspektorben", frFile, "menRhythmusliste|button:sbAspOrb3",
     "dlgRhythmusParameter=OK", shDialogs, ""},
    {"Listenseiten", "Rhythmus-Liste/Planetenauswahl", frFile, "menRhythmusliste|button:sbPlaneten",
     "dlgRhythmusParameter=OK", shDialogs, ""},
    {"Listenseiten", "Dasa-Liste/Optionen", frFile, "menDasaListe|button:sbOptionen4", "dlgDasaParameter=OK,OK",
     shDialogs, ""},

    {"Detailseiten", "Astr.Details/Optionen", frFile, "menSpeculum|button:sbOptionen2", "", shDialogs, ""},
    {"Detailseiten", "Astr.Details/Planeten", frFile, "menSpeculum|button:sbPlaneten2", "", shDialogs, ""},
    {"Detailseiten", "Aspekte/Orben", frFile, "menAspekte|button:sbAspektOrben", "", shDialogs, ""},
    {"Detailseiten", "Halbsummen/Optionen", frFile, "menHalbsummen|button:sbOptionen4", "", shDialogs, ""},
    {"Detailseiten", "Elemente/Optionen", frFile, "menElemente|button:sbOptionen5", "", shDialogs, ""},
    {"Detailseiten", "Traditional/Optionen", frFile, "menTraditional|button:sbOptionen6", "", shDialogs, ""},
    {"Detailseiten", "sensitive Punkte/Optionen", frFile, "menSensitivePunkte|button:sbOptionen7", "", shDialogs, ""},
    {"Detailseiten", "Fixsterne/Optionen", frFile, "menFixsternliste|button:sbOptionen9", "", shDialogs, ""},
    {"Detailseiten", "Gesamtliste/Optionen", frFile, "menGesamtliste|button:sbOptionen10", "", shDialogs, ""},
    {"Detailseiten", "Paar-Aspekte/Planeten", frPair, "menPaarAspekte|button:Planeten", "", shDialogs, ""},
    {"Detailseiten", "Paar-Aspekte/Orben", frPair, "menPaarAspekte|button:Orben", "", shDialogs, ""},
    {"Detailseiten", "Paar-Halbsummen/Optionen", frPair, "menPaarHalbsummen|button:Optionen", "", shDialogs, ""},

    {"Kartenfenster", "Kartografie/Optionen", frFile, "menAkg|button:sbOptionen", "", shDialogs, ""},
    {"Kartenfenster", "Kartografie/Planeten", frFile, "menAkg|button:sbPlaneten", "", shDialogs, ""},
    {"Kartenfenster", "Kartografie/Orte", frFile, "menAkg|button:sbOrte", "", shSide, ""},
    {"Kartenfenster", "Kartografie/Zusatz", frFile, "menAkg|button:sbMethode", "", shSide, ""},
    {"Kartenfenster", "Lineargrafik/Optionen", frFile, "menLineargrafik|button:sbOptionen", "", shDialogs, ""},
    {"Kartenfenster", "Lineargrafik/Planeten", frFile, "menLineargrafik|button:sbPlaneten", "", shDialogs, ""},
    {"Kartenfenster", "Lineargrafik/Zusatzfenster", frFile, "menLineargrafik|button:sbMethode", "", shSide, ""},
};
// clang-format on

const char* const kMenus[] = {"Start",       "Datei",        "Horoskop",      "Grafik",       "Paarbearbeitung",
                              "Ausdruck",    "Liste",        "Texte",         "Einstellungen", "Hilfe",
                              "Grafikfenster", "Listenseiten", "Detailseiten", "Kartenfenster"};

}  // namespace

// The span points at a static array, so it stays valid for the whole run. The order of the rows
// matters: some rely on what earlier ones left behind. "Grafik/Klassisch (zurück)" brings back the
// wheel for the rows after it, and "Punkt-Aspekt (aus)" triggers the same item a second time.
std::span<const TRow> GalleryRows() { return kRows; }

// The names are those of the first column of the rows, in the order in which they first appear
// there. The compiler does not tie the two arrays together, so a row with a new name in that
// column needs the name added here as well.
std::span<const char* const> GalleryMenus() { return kMenus; }

// Carries out a single step; a chain such as "menTransitliste|button:sbOptionen0" has to be split
// at "|" by the caller. The word before the colon picks the branch, and text without a known
// prefix is the name of an action of the main window. False means nothing was pressed, and the
// reason is then in faults, except for a disabled menu item that the caller accepts as an answer.
// That exception does not reach buttons: a disabled button is a fault in any case.
bool ClickGalleryItem(TGalleryProgram& program, const QString& item, bool disabledIsAnAnswer, QStringList& faults)
{
  if (item.startsWith(QLatin1String("chart:"))) {
    // The action is looked up inside the chart window, not in the main menu. For
    // "chart:menAspekt", mid(6) leaves "menAspekt". A missing chart window and a missing action
    // both end in the same fault.
    auto* chart = dynamic_cast<TGrafForm*>(program.Main().FindChildWindow(fcActiveOrLast, ckChart));
    QAction* a = chart ? chart->findChild<QAction*>(item.mid(6)) : nullptr;
    if (!a) {
      faults << "no chart window with the item " + item.mid(6);
      return false;
    }
    return TriggerMenuItem(*a, disabledIsAnAnswer, faults);
  }
  if (item.startsWith(QLatin1String("entry:"))) {
    // "entry:1" chooses the second line of the list. Choosing also activates the file window,
    // which is why a row that goes on from the chart needs "activate:chart" after it, as in
    // "entry:1|activate:chart|menTransitliste". Text that is no number gives 0 and so the first
    // line, and the step counts as done either way.
    program.ChooseEntry(item.mid(6).toInt());
    return true;
  }
  if (item.startsWith(QLatin1String("activate:"))) {
    // Only the word "chart" asks for the chart window; any other word asks for the file window.
    IChildWindow* w = program.Main().FindChildWindow(fcActiveOrLast, item.mid(9) == "chart" ? ckChart : ckFile);
    if (!w) {
      faults << "no window to activate for " + item;
      return false;
    }
    program.Main().MdiArea()->setActiveSubWindow(w->MdiWindow());
    return true;
  }
  if (item.startsWith(QLatin1String("button:"))) {
    // By its name, or by its caption where it has no name.
    QMdiSubWindow* active = program.Main().MdiArea()->activeSubWindow();
    // Only the active child window is searched, so an earlier step of the row must have opened or
    // activated the right one. With "button:sbOptionen0" the search is for an object named
    // "sbOptionen0".
    QAbstractButton* b = active ? active->findChild<QAbstractButton*>(item.mid(7)) : nullptr;
    // Reached by rows such as "button:Planeten", whose text is a caption. Shortcut marks are
    // removed before comparing, and case counts. Hidden buttons are skipped, so one with the same
    // caption on a page not in front is not taken. The loop does not stop at a hit, so the last
    // visible match is pressed.
    if (active && !b)
      for (QAbstractButton* c : active->findChildren<QAbstractButton*>())
        if (c->isVisible() && c->text().remove('&') == item.mid(7)) b = c;
    // A button found by name may still sit on a hidden page or be disabled. click() does nothing
    // on a disabled button, so without this test the step would be taken for done although nothing
    // happened.
    if (!b || !b->isVisible() || !b->isEnabled()) {
      faults << "the window has no button " + item.mid(7) + " to press";
      return false;
    }
    // The call comes back only after the button's handler has run, including modal dialogs that
    // the gallery's service answers on the way. Their captions must therefore be scripted before
    // the step.
    b->click();
    return true;
  }
  return TriggerMenuItem(*program.Main().Action(item), disabledIsAnAnswer, faults);
}

// Triggers a menu item the way a user reaches it, without putting a menu on the screen. The menus
// on the way to the item are told they are about to open, because a program may set the state of
// its items only at that moment. Only then is the item tested and triggered.
bool TriggerMenuItem(QAction& item, bool disabledIsAnAnswer, QStringList& faults)
{
  std::vector<QMenu*> menus;
  // An action can also belong to tool bars or other widgets; these are passed over. The first menu
  // found decides the path, even if the item stands in several.
  for (QObject* o : item.associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o)) {
      // Climbs from the item's own menu to the outermost one and inserts each at the front. For
      // "Datei/Export/Text-Tabelle" this gives first Datei and then Export. The climb ends at the
      // first parent that is no menu, so it depends on submenus being children of the menu they
      // open from.
      for (QMenu* m = menu; m; m = qobject_cast<QMenu*>(m->parentWidget())) menus.insert(menus.begin(), m);
      break;
    }
  // Outermost first, the order in which a user opens them, so that a submenu is prepared after the
  // menu that holds it. An item in no menu leaves the list empty and is judged by its present
  // state.
  for (QMenu* m : menus) emit m->aboutToShow();
  if (!item.isVisible() || !item.isEnabled()) {
    // A visible but disabled item passes without a fault when the caller accepts that as an
    // answer. A hidden item is a fault regardless of the flag. The return value is false in both
    // cases, as nothing was triggered.
    if (!(disabledIsAnAnswer && item.isVisible())) faults << QString("the item is ") + (item.isVisible() ? "disabled" : "hidden");
    return false;
  }
  item.trigger();
  return true;
}

// Each start state is built on top of the file window with its first entry chosen, so one row does
// not inherit the windows of the row before. A fault on the way is noted and the preparation goes
// on.
void PrepareGalleryRow(TGalleryProgram& program, TFrom from, QStringList& faults)
{
  // This row looks at the program exactly as the start left it; going back to the file window
  // would close windows and click in the list.
  if (from == frStart) return;
  program.BackToFileWindow();
  // Closes the file window too, which BackToFileWindow keeps. The next row that needs it gets the
  // sample opened again there.
  if (from == frEmpty) program.CloseAll();
  // The flag is false here and for the pair below: an item that is disabled during preparation is
  // a fault, not an answer.
  if (from == frChart) ClickGalleryItem(program, "menHoroskop", false, faults);
  if (from == frPair) {
    // The two items act on the entry chosen at that moment, so each choice must come right before
    // its click: the first entry for A, the second for B. The first is chosen again at the end, so
    // that a pair row starts from the same entry as the others.
    program.ChooseEntry(0);
    ClickGalleryItem(program, "menPaarspeicherA", false, faults);
    program.ChooseEntry(1);
    ClickGalleryItem(program, "menPaarspeicherB", false, faults);
    program.ChooseEntry(0);
  }
  // Waits for calculations begun by the preparation, so that they do not run on into the row's own
  // steps.
  program.Settle();
}

// Turns the row's answers into one queue of captions per dialog. "TdlgAuswahl=Ändern,Schließen"
// fills the queue of TdlgAuswahl with "Ändern" for its first showing and "Schließen" for its
// second. Since ";" parts the dialogs and "," the captions, neither can be part of a caption. Only
// the buttons are set here; the answers of message boxes and the files to choose stay as they are.
void ScriptGalleryAnswers(TGalleryDialogs& dialogs, const TRow& row)
{
  // Captions that the row before did not use up would otherwise be pressed in this row's dialogs.
  dialogs.Buttons.clear();
  // An empty text gives no parts and thus no queue, so each dialog of such a row is shown and then
  // closed as by Escape. The text is read as UTF-8 because captions such as "Ändern" must match
  // those on the buttons.
  for (const QString& answer : QString::fromUtf8(row.Answers).split(';', Qt::SkipEmptyParts))
    for (const QString& caption : answer.section('=', 1).split(','))
      dialogs.Buttons[answer.section('=', 0, 0).toStdString()].push_back(caption);
}
