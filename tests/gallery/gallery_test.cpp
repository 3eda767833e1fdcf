// Every window and dialog that the main menu, the chart window's menu and
// the pages of the event-list window open, opened the way a user opens them:
// the real start with the splash on a fresh home, the shipped sample file,
// the menu item triggered, each dialog shown and answered through its
// buttons. Each is drawn to build/gallery/ for people to look at and checked
// for what a user sees; a second pass does the same with a 12 pt font.
// Each pass has its screen: the platform's font on a 1600x1000 screen, 12 pt
// on a 1366x768 laptop, where the larger dialogs have the least room. CTest
// runs the program once per screen (the offscreen platform's configuration
// files beside this test); a pass meant for another screen is skipped. Every
// dialog and window of its own opens wholly on the screen, a dialog without
// a stored place in its middle; every child window inside the main window.
//
// One row per menu path: a new window adds one row.
#include "gallery_checks.h"
#include "gallery_program.h"

#include "chart/graf_form.h"
#include "shell/main_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Where a row starts. Every row starts from the file window with the first
// entry of the sample chosen and builds on it.
enum TFrom {
  frStart,  // the windows as the program's start opened them
  frFile,   // the file window
  frChart,  // the chart of the first entry ("&Horoskop")
  frPair,   // the first entry in pair memory A, the second in B
  frEmpty,  // no child window at all
};

// What a row shows besides its dialogs.
enum TShows {
  shWindow,   // the active child window, with content
  shBare,     // the active child window, which has nothing to show yet
  shDialogs,  // the dialogs it asked
  shAnswer,   // some answer: a dialog, a message, or the item disabled
  shSide,     // a window of its own beside the main window
};

struct TRow {
  const char* Menu;  // the test case of the row
  const char* Path;  // what the user clicks, as the menus read; names the pictures
  TFrom From;
  // The items clicked, separated by "|"; only the last is the row's own,
  // those before it bring the window it is clicked in. An item is a
  // main-menu item by name, "chart:" an item of the chart window's menu,
  // "button:" a button of the active window, "entry:n" the entry n of the
  // file window's list, "activate:chart" the chart window clicked on.
  const char* Items;
  // The button pressed in each dialog, "dialog=Caption;...", a dialog shown
  // more than once "dialog=First,Second"; any other dialog is closed with
  // Escape.
  const char* Answers;
  TShows Shows;
  // The message the item is meant to show; any other is a fault.
  const char* Message;
};

constexpr const char* kNoHelp = "Es ist keine Hilfedatei installiert.";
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

QString FileName(QString path)
{
  path.remove('&');
  path.remove(QStringLiteral("..."));
  path.replace('/', '-');
  path.replace(' ', '_');
  return path;
}

struct TPass {
  const char* Menu;
  int PointSize;  // 0: the platform's font
  QSize Screen;
};

void PrintTo(const TPass& pass, std::ostream* out)
{
  *out << pass.Menu;
  if (pass.PointSize) *out << " at " << pass.PointSize << " pt";
  *out << " on " << pass.Screen.width() << "x" << pass.Screen.height();
}

// How far a centred frame may stand from the middle: Qt centres a dialog on
// its owner's client area, which the main window's frame shifts.
constexpr int kCentreSlack = 3;

class Gallery : public ::testing::TestWithParam<TPass> {
protected:
  QStringList Faults;  // everything wrong with one row, reported together
  QString Folder;
  QString Row;
  bool Looking = false;  // the row's own item runs: its dialogs are looked at
  // Dialogs shown before in this run: they open where they were left.
  std::set<std::string> Placed;

  static QString Place(const QRect& r, const QSize& in)
  {
    return QStringLiteral("%1,%2 %3x%4 in %5x%6").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(in.width()).arg(in.height());
  }

  // The whole frame on the screen's free area and, for a window without a
  // stored place, in its middle.
  void CheckPlace(QWidget& w, const QString& what, bool centred)
  {
    const QRect free = w.screen()->availableGeometry();
    const QRect frame = w.frameGeometry();
    const QString place = Place(frame, free.size());
    if (!free.contains(frame))
      Faults << what + " opens partly off the screen: " + place;
    else if (centred && (std::abs(frame.center().x() - free.center().x()) > kCentreSlack ||
                         std::abs(frame.center().y() - free.center().y()) > kCentreSlack))
      Faults << what + " opens off the screen's middle: " + place;
  }

  // A child window inside the main window's visible area.
  void CheckChildPlace(TGalleryProgram& program, QMdiSubWindow& child)
  {
    const QRect visible(QPoint(0, 0), program.Main().MdiArea()->viewport()->size());
    if (!visible.contains(child.geometry()))
      Faults << child.windowTitle() + " opens partly outside the main window's visible area: " +
                    Place(child.geometry(), visible.size());
  }

  void Picture(QWidget& w, const QString& name)
  {
    const QString file = QDir(Folder).filePath(FileName(Row) + (name.isEmpty() ? QString() : "--" + FileName(name)) + ".png");
    w.grab().save(file);
  }

  void CheckWindow(QWidget& w, const QString& name, bool child, bool content)
  {
    Picture(w, name);
    const QString what = name.isEmpty() ? w.windowTitle() : name;
    const QSize usable = child ? QSize(250, 150) : QSize(120, 60);
    if (w.width() < usable.width() || w.height() < usable.height()) {
      // Nothing fits in a collapsed window; its fields say no more.
      Faults << QStringLiteral("%1 is %2x%3, too small to use").arg(what).arg(w.width()).arg(w.height());
    } else {
      for (const QString& f : LayoutFaults(w)) Faults << what + ": " + f;
    }
    for (const QString& f : EnglishButtons(w)) Faults << what + ": " + f;
    // A child window's caption is the main window's to show.
    if (!child)
      for (const QString& f : CaptionFaults(w)) Faults << what + ": " + f;
    if (!content) return;
    int checked = 0;
    const QStringList empty = EmptyContent(w, checked);
    if (checked == 0) Faults << what + " shows no list, text or drawing";
    for (const QString& e : empty) Faults << what + ": " + e;
  }

  // Clicks one item; false when there was none to click.
  bool Click(TGalleryProgram& program, const QString& item, bool disabledIsAnAnswer)
  {
    if (item.startsWith(QLatin1String("chart:"))) {
      auto* chart = dynamic_cast<TGrafForm*>(program.Main().FindChildWindow(fcActiveOrLast, ckChart));
      QAction* a = chart ? chart->findChild<QAction*>(item.mid(6)) : nullptr;
      if (!a) {
        Faults << "no chart window with the item " + item.mid(6);
        return false;
      }
      return TriggerMenuItem(*a, disabledIsAnAnswer);
    }
    if (item.startsWith(QLatin1String("entry:"))) {
      program.ChooseEntry(item.mid(6).toInt());
      return true;
    }
    if (item.startsWith(QLatin1String("activate:"))) {
      IChildWindow* w = program.Main().FindChildWindow(fcActiveOrLast, item.mid(9) == "chart" ? ckChart : ckFile);
      if (!w) {
        Faults << "no window to activate for " + item;
        return false;
      }
      program.Main().MdiArea()->setActiveSubWindow(w->MdiWindow());
      return true;
    }
    if (item.startsWith(QLatin1String("button:"))) {
      // By its name, or by its caption where it has no name.
      QMdiSubWindow* active = program.Main().MdiArea()->activeSubWindow();
      QAbstractButton* b = active ? active->findChild<QAbstractButton*>(item.mid(7)) : nullptr;
      if (active && !b)
        for (QAbstractButton* c : active->findChildren<QAbstractButton*>())
          if (c->isVisible() && c->text().remove('&') == item.mid(7)) b = c;
      if (!b || !b->isVisible() || !b->isEnabled()) {
        Faults << "the window has no button " + item.mid(7) + " to press";
        return false;
      }
      b->click();
      return true;
    }
    return TriggerMenuItem(*program.Main().Action(item), disabledIsAnAnswer);
  }

  // Triggers an item the way its menu does: the menus on its way are opened
  // first (their opening handlers set check marks and enable items).
  bool TriggerMenuItem(QAction& item, bool disabledIsAnAnswer)
  {
    std::vector<QMenu*> menus;
    for (QObject* o : item.associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(o)) {
        for (QMenu* m = menu; m; m = qobject_cast<QMenu*>(m->parentWidget())) menus.insert(menus.begin(), m);
        break;
      }
    for (QMenu* m : menus) emit m->aboutToShow();
    if (!item.isVisible() || !item.isEnabled()) {
      if (!(disabledIsAnAnswer && item.isVisible())) Faults << QString("the item is ") + (item.isVisible() ? "disabled" : "hidden");
      return false;
    }
    item.trigger();
    return true;
  }

  void Prepare(TGalleryProgram& program, TFrom from)
  {
    if (from == frStart) return;
    program.BackToFileWindow();
    if (from == frEmpty) program.CloseAll();
    if (from == frChart) Click(program, "menHoroskop", false);
    if (from == frPair) {
      program.ChooseEntry(0);
      Click(program, "menPaarspeicherA", false);
      program.ChooseEntry(1);
      Click(program, "menPaarspeicherB", false);
      program.ChooseEntry(0);
    }
    program.Settle();
  }
};

TEST_P(Gallery, EveryWindowAsAUserMeetsIt)
{
  const TPass pass = GetParam();
  const QSize screen = QGuiApplication::primaryScreen()->size();
  if (screen != pass.Screen)
    GTEST_SKIP() << "meant for a " << pass.Screen.width() << "x" << pass.Screen.height() << " screen, this one is "
                 << screen.width() << "x" << screen.height() << " (QT_QPA_PLATFORM=offscreen:configfile=tests/gallery/screen-"
                 << pass.Screen.width() << "x" << pass.Screen.height() << ".json)";
  Folder = QDir(QString::fromLocal8Bit(dalvos_test::BuildDir()))
               .filePath(pass.PointSize ? QStringLiteral("gallery/%1pt").arg(pass.PointSize) : QStringLiteral("gallery/standard"));
  QDir().mkpath(Folder);

  TGalleryProgram program(pass.PointSize);
  ASSERT_TRUE(program.Started()) << program.StartFault().toStdString();
  TGalleryDialogs& dialogs = program.Dialogs();
  // Qt's own dialogs (print, font) are drawn but not checked.
  dialogs.OnShown = [this](const std::string& name, QWidget& dialog) {
    CheckPlace(dialog, QString::fromStdString(name), Placed.insert(name).second);
    if (!Looking) return;
    if (IsOwnClass(dialog))
      CheckWindow(dialog, QString::fromStdString(name), false, false);
    else
      Picture(dialog, QString::fromStdString(name));
    if (!IsOwnClass(dialog))
      for (const QString& f : EnglishButtons(dialog)) Faults << QString::fromStdString(name) + ": " + f;
  };

  int rows = 0;
  for (const TRow& row : kRows) {
    if (QString(row.Menu) != pass.Menu) continue;
    ++rows;
    Row = QString::fromUtf8(row.Path);
    Faults.clear();
    Looking = false;
    Prepare(program, row.From);
    dialogs.Buttons.clear();
    for (const QString& answer : QString::fromUtf8(row.Answers).split(';', Qt::SkipEmptyParts))
      for (const QString& caption : answer.section('=', 1).split(','))
        dialogs.Buttons[answer.section('=', 0, 0).toStdString()].push_back(caption);
    const QStringList items = QString::fromUtf8(row.Items).split('|', Qt::SkipEmptyParts);
    QMdiSubWindow* before = nullptr;
    std::set<QWidget*> shownBefore;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) shownBefore.insert(w);
    for (qsizetype i = 0; i < items.size(); ++i) {
      const bool own = i + 1 == items.size();
      if (own) {
        before = program.Main().MdiArea()->activeSubWindow();
        dialogs.Messages.clear();
        dialogs.MessagesOverDialogs.clear();
        dialogs.MissingButtons.clear();
        dialogs.Dialogs.clear();
        Looking = true;
      }
      const bool clicked = Click(program, items[i], own && row.Shows == shAnswer);
      program.Settle();
      if (!clicked) break;
    }
    Looking = false;

    QMdiSubWindow* active = program.Main().MdiArea()->activeSubWindow();
    if (row.From == frStart) {
      CheckWindow(program.Main(), "Hauptfenster", false, false);
      CheckPlace(program.Main(), "Hauptfenster", false);
      for (QMdiSubWindow* w : program.Children()) {
        CheckWindow(*w, w->windowTitle(), true, true);
        CheckChildPlace(program, *w);
      }
    } else if (row.Shows == shWindow || row.Shows == shBare) {
      if (active) {
        CheckWindow(*active, QString(), true, row.Shows == shWindow);
        CheckChildPlace(program, *active);
      } else
        Faults << "no window opened";
    } else if (row.Shows == shDialogs && dialogs.Dialogs.empty()) {
      Faults << "no dialog opened";
    } else if (row.Shows == shAnswer && dialogs.Dialogs.empty() && dialogs.Messages.empty() && active == before &&
               Faults.isEmpty()) {
      // Nothing at all happened: the item is enabled and silent.
      if (program.Main().Action(QString::fromUtf8(row.Items))->isEnabled()) Faults << "the item does nothing";
    }
    // Windows of their own that the row opened (side windows).
    int side = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !shownBefore.count(w) && w != &program.Main()) {
        ++side;
        CheckWindow(*w, w->objectName(), false, false);
        CheckPlace(*w, w->objectName(), false);
      }
    if (row.Shows == shSide && side == 0) Faults << "no window of its own opened";
    for (const TMessageLayout& m : dialogs.Messages)
      if (m.Message != row.Message) Faults << QString::fromStdString("asked \"" + m.Message + "\"");
    if (*row.Message && dialogs.Messages.empty() && row.Shows != shAnswer)
      Faults << QString::fromUtf8("did not say \"%1\"").arg(QString::fromUtf8(row.Message));
    for (const auto& [dialog, message] : dialogs.MessagesOverDialogs)
      Faults << QString::fromStdString("asked \"" + message + "\" while " + dialog + " was open");
    for (const QString& missing : dialogs.MissingButtons) Faults << "no button " + missing;
    for (const QString& f : Faults) ADD_FAILURE() << Row.toStdString() << ": " << f.toStdString();
  }
  EXPECT_GT(rows, 0) << "no rows for " << pass.Menu;
}

const char* const kMenus[] = {"Start",       "Datei",        "Horoskop",      "Grafik",       "Paarbearbeitung",
                              "Ausdruck",    "Liste",        "Texte",         "Einstellungen", "Hilfe",
                              "Grafikfenster", "Listenseiten", "Detailseiten", "Kartenfenster"};

std::vector<TPass> Passes()
{
  std::vector<TPass> passes;
  for (const auto& [size, screen] : {std::pair{0, QSize(1600, 1000)}, std::pair{12, QSize(1366, 768)}})
    for (const char* menu : kMenus) passes.push_back({menu, size, screen});
  return passes;
}

INSTANTIATE_TEST_SUITE_P(Menus, Gallery, ::testing::ValuesIn(Passes()), [](const auto& info) {
  return std::string(info.param.Menu) + (info.param.PointSize ? "_" + std::to_string(info.param.PointSize) + "pt" : "") +
         "_" + std::to_string(info.param.Screen.width()) + "x" + std::to_string(info.param.Screen.height());
});

}  // namespace
