// The menu tree of the main window: captions, keys, status hints (an "@"
// before the text), start states and the handler of every item.
#include "shell/main_form.h"

#include <QMenu>
#include <QMenuBar>

namespace {

// Builds the main window's menu bar from rows of item data and joins items to TMainForm methods
// through their names. Small helpers in BuildMainMenu turn a row into a QAction, place it in its
// menu and connect its triggered signal; BuildSettingsMenus then appends the remaining menus. The
// name is the link between a row and its handler, so both places must spell it alike.
// InsertTextItem adds entries to the menu kept in menExtras and therefore needs BuildMainMenu to
// have run. Start states are bits that can be combined: 1 | 4 = 5 gives an item that is disabled
// and checkable.
enum : int { stOff = 1, stDesignHidden = 2, stCheckable = 4 };

// One menu row as plain literals, so that whole menus can be written as constant tables and walked
// in order.
struct TItem {
  // Key for Action(), by which the handler is attached later; a null name in a table marks a
  // separator that gets a running number instead.
  const char* Name;
  const char* Caption;  // "-" for a separator
  const char* Key;      // portable key text; empty for none
  // Sum of the st... bits; 0 leaves the item enabled, visible and not checkable.
  int Start;
  const char* Hint;     // without the "@"
};

}  // namespace

// Menus appear in the bar in the order of the addMenu calls, and items in the order of the add
// calls, so moving a block moves it on screen. The menus stored in members are the ones needed
// after this method or by other methods of the form.
void TMainForm::BuildMainMenu()
{
  // Needs a row with a name: the table loops sort out null names before they call this, because
  // the name goes straight to Action().
  const auto add = [this](QMenu* menu, const TItem& item) {
    QAction* a = Action(item.Name);
    if (QString(item.Caption) == "-") {
      a->setSeparator(true);
    } else {
      // The captions hold umlauts and degree signs in UTF-8, so they are converted explicitly.
      a->setText(QString::fromUtf8(item.Caption));
      // PortableText reads "Ctrl+N" the same way whatever the language of the system; an empty key
      // is skipped, so no shortcut is set.
      if (*item.Key) a->setShortcut(QKeySequence(QString::fromLatin1(item.Key), QKeySequence::PortableText));
      // FormHint shows only hints that start with "@" and cuts that sign off; for other texts it
      // shows the default F1 hint.
      if (*item.Hint) a->setStatusTip("@" + QString::fromUtf8(item.Hint));
    }
    // The bits are tested one by one, so a row may combine them: stOff | stDesignHidden (1 | 2 =
    // 3) gives an item that is both disabled and invisible.
    if (item.Start & stOff) a->setEnabled(false);
    if (item.Start & stDesignHidden) a->setVisible(false);
    if (item.Start & stCheckable) a->setCheckable(true);
    menu->addAction(a);
    return a;
  };
  // Without a parent the menu goes into the menu bar, otherwise it becomes a sub-menu at the
  // current end of the parent.
  const auto addMenu = [this](QMenu* parent, const char* name, const char* caption, const char* hint = "") {
    QMenu* menu = parent ? parent->addMenu(QString::fromUtf8(caption)) : menuBar()->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(name);
    // A menu is represented in its parent by its menuAction, so the name is set on both objects
    // and the hint on the action, which is what the pointer rests on.
    QAction* a = menu->menuAction();
    a->setObjectName(name);
    if (*hint) a->setStatusTip("@" + QString::fromUtf8(hint));
    return menu;
  };
  // The form is the receiver, so the connection ends with it. Handlers take no argument and the
  // checked state that triggered carries is dropped; a checkable item has already changed its mark
  // when its handler runs.
  const auto on = [this](const char* name, auto handler) {
    connect(Action(name), &QAction::triggered, this, handler);
  };
  // Starts at 3 because N1 and N2 are given by name to the separators of the menus "Datei" and
  // "Texte"; the first numbered one, in "Horoskop", is N3. A lower start would ask Action() for a
  // name already in use.
  int separator = 3;
  // The counter is captured by reference, so the numbers run on through all menus built here and
  // no name comes twice.
  const auto addSeparator = [this, &separator](QMenu* menu) {
    QAction* a = Action(QStringLiteral("N%1").arg(separator++));
    a->setSeparator(true);
    menu->addAction(a);
  };

  // --- Datei ---
  menDatei = addMenu(nullptr, "menDatei", "&Datei");
  // The hint belongs to the sub-menu entry itself; its two items carry none.
  QMenu* neu = addMenu(menDatei, "menNeu", "&Neu", "Legt eine neue Horoskopdatei an");
  // A sub-menu has no key of its own: Ctrl+N stands beside its first item.
  add(neu, {"menDateiNeu", "Datei", "Ctrl+N", 0, ""});
  add(neu, {"menHoroskopNeu", "Horoskop", "", 0, ""});
  add(menDatei, {"menOpen", "&Öffnen... ", "Ctrl+O", 0, "Öffnet eine Horoskopdatei im DALVOS- oder AAF-Format"});
  add(menDatei, {"menSpeichern", "&Speichern", "Ctrl+S", stOff, "Speichert die offene Horoskopdatei"});
  add(menDatei, {"menSpeichernunter", "Speichern &unter...", "F12", stOff,
                 "Speichert die offene Horoskopdatei unter einem anderen Namen oder Format"});
  add(menDatei, {"menDelFile", "&Löschen...", "", 0, "Löscht Horoskopdateien..."});
  QMenu* exportMenu = addMenu(menDatei, "Export1", "&Export");
  // The exports write the open horoscope file: off until a file window shows.
  add(exportMenu, {"menExportRtfGrafik", "Export Rtf &mit Horoskopen", "", stOff, ""});
  add(exportMenu, {"menExportRtf", "Export Rtf &ohne Horoskope", "", stOff, ""});
  add(exportMenu, {"menExportData", "&Text-Tabelle", "", stOff, ""});
  add(exportMenu, {"MakeHtm1", "&Web-Seite", "", stOff, ""});
  add(exportMenu, {"WebListe1", "Web-&Liste", "", stOff, ""});
  add(exportMenu, {"menExportLeer", "", "", stDesignHidden, ""});
  add(exportMenu, {"menExportXml", "&XML-Export", "", stDesignHidden, ""});
  on("menExportData", [this] { menExportDataClick(); });
  // Both RTF exports share one method; the flag says whether the horoscope charts go along.
  on("menExportRtfGrafik", [this] { menExportRtfClick(true); });
  on("menExportRtf", [this] { menExportRtfClick(false); });
  on("MakeHtm1", [this] { MakeHtm1Click(); });
  on("WebListe1", [this] { WebListe1Click(); });
  // A separator with a fixed name of its own; it passes through add, where the caption "-" turns
  // it into a line.
  add(menDatei, {"N1", "-", "", 0, ""});
  add(menDatei, {"menBeenden", "&Beenden", "", 0, "Beendet das Programm DALVOS"});
  on("menDateiNeu", [this] { menDateiNeuClick(); });
  on("menHoroskopNeu", [this] { Radix1Click(); });
  on("menOpen", [this] { Open1Click(); });
  on("menSpeichern", [this] { Speichern1Click(); });
  on("menSpeichernunter", [this] { Speichernunter1Click(); });
  on("menDelFile", [this] { DelFile1Click(); });
  on("menBeenden", [this] { Beenden1Click(); });

  // --- Horoskop ---
  QMenu* rechnen = addMenu(nullptr, "menRechnen", "Ho&roskop");
  // Rows with stOff work on the current horoscope or need more than an empty program offers; the
  // others, such as "menRadix" and "menUhr", can be chosen from the start.
  const TItem kinds[] = {
      {"menRadix", "&Radix...", "", 0, "Eingabemaske zum Berechnen eines neuen Horoskopes"},
      {"menSolar", "&Solar...", "", stOff, "Berechnet ein Solar für das aktuelle Horoskop"},
      {"menLunar", "&Lunar...", "", stOff, "Berechnet ein Lunar für das aktuelle Horoskop"},
      {"menLunation", "Lu&nation...", "", stOff, "Berechnet einer Lunation für das aktuelle Horoskop"},
      {"menPersonare", "P&ersonare...", "", stOff, ""},
      {"menTransit", "&Transit...", "", stOff, "Berechnet ein Transithoroskop für das aktuelle Horoskop"},
      {"menHelioz", "Helio&zentrisch...", "", 0, "Eingabemaske zum Berechnen eines heliozentrischen Horoskopes"},
      {nullptr, "-", "", 0, ""},
      {"menPrimaer", "&1-Primär nach Kühr...", "", stOff, ""},
      {"menSekundr", "&2-Sekundär...", "", stOff, "Berechnet eine Sekundärdirektion für das aktuelle Horoskop"},
      {"menTertiaer", "&3-Tertiär...", "", stOff, "Berechnet eine Tertiärdirektion für das aktuelle Horoskop"},
      {"menSonnenbogen", "Sonnen&bogen...", "", stOff, "Berechnet eine Sonnenbogen-Direktion für das aktuelle Horoskop"},
      {"menMondbogen", "&Mondbogen...", "", stOff, "Berechnet eine Mondbogen-Direktion für das aktuelle Horoskop"},
      {"menGradDir", "&Grad-Dir...", "", stOff, "Berechnet eine Grad-Direktion für das aktuelle Horoskop"},
      {"menMulti", "M&ultiple...", "", stOff, ""},
      {"menTagesHoroskop", "T&ages-Horoskop...", "", stOff, ""},
      {"menPraenatal", "&Pränatal...", "", stOff, ""},
      {nullptr, "-", "", 0, ""},
      {"menTSH", "Tagesstadt&horoskop...", "", 0, ""},
      {"menOrtsHoroskop", "&Orts-Horoskop...", "", 0, ""},
      {nullptr, "-", "", 0, ""},
      {"menUhr", "Uhr", "Ctrl+U", 0, "Zeigt eine laufende Horoskopuhr"},
  };
  for (const TItem& item : kinds) {
    // Must come before add: a null name can be used neither for Action() nor for the QString
    // below. The "-" in such a row is therefore not read.
    if (!item.Name) {
      addSeparator(rechnen);
      continue;
    }
    add(rechnen, item);
    // Copied into the lambda by value, since the handler runs long after this loop variable is
    // gone.
    const QString name = item.Name;
    // The clock has its own command; every other row shares HoroscopeKindClick, which tells the
    // kinds apart by the item name. Renaming a row thus also changes what that method receives.
    if (name == "menUhr") on(item.Name, [this] { menUhrClick(); });
    else on(item.Name, [this, name] { HoroscopeKindClick(name); });
  }

  // --- Grafik ---
  menGrafik = addMenu(nullptr, "menGrafik", "&Grafik");
  // aboutToShow comes before the menu is drawn, so changes made to the items there are visible at
  // this very opening.
  connect(menGrafik, &QMenu::aboutToShow, this, [this] { menGrafikOpen(); });
  // The start value 1 | 4 = 5 of most rows means that the check mark is possible but the item
  // waits to be enabled.
  const TItem charts[] = {
      {"menHoroskop", "&Horoskop", "F9", stOff, "Zeigt die Horoskopgrafik des aktuellen Horoskops"},
      {"menKlassik", "&Klassisch", "Ctrl+K", stOff | stCheckable,
       "Zeigt die Horoskopgrafik des aktuellen Horoskops in klassischer Manier"},
      {"menMundan", "&Mundan", "", stOff | stCheckable,
       "Zeigt die Horoskopgrafik des aktuellen Horoskops in mundaner Placidusdarstellung"},
      {"menAyanamsa", "Siderisch (&Ayanamsa)", "", stOff | stCheckable,
       "Zeigt die Horoskopgrafik des aktuellen Horoskops mit siderischem Tierkreis"},
      {"menFixsterne", "&Fixsterne", "", stOff | stCheckable,
       "Zeigt die Horoskopgrafik des aktuellen Horoskops mit Fixsternen an"},
      {nullptr, "-", "", 0, ""},
      {"men90Kreis", "&90°-Kreis außen", "", stOff | stCheckable,
       "Zeigt die Horoskopgrafik des aktuellen Horoskops mit einem 90°-Kreis außen"},
      {"men30Kreis", "&30°-Kreis außen", "", stOff | stCheckable,
       "Zeigt die Horoskopgrafik des aktuellen Horoskops mit einem 30°-Kreis außen"},
      {"menXXKreis", "&XX°-Kreis außen", "", stOff | stCheckable,
       "Zeigt die Horoskopgrafik des aktuellen Horoskops mit einem Teiler-Kreis außen"},
      {"menHarmonic", "Har&monic", "Ctrl+H", stOff | stCheckable,
       "Zeigt die Horoskopgrafik des aktuellen Horoskops als Harmonic/Fractal"},
      {"menHamburger", "Hamburger &Schule", "", stOff | stCheckable,
       "Zeigt die Horoskopgrafik des aktuellen Horoskops in Manier der Hamburger Schule an"},
      {nullptr, "-", "", 0, ""},
      {"menAkg", "Karto&grafie", "F5", stOff, ""},
      {"menLineargrafik", "&Lineargrafik", "Alt+F1", stOff, ""},
  };
  for (const TItem& item : charts) {
    if (!item.Name) {
      addSeparator(menGrafik);
      continue;
    }
    add(menGrafik, item);
    const QString name = item.Name;
    // Cartography and the linear graph have commands of their own; all the other rows reach one
    // method that receives the item name.
    if (name == "menAkg") on(item.Name, [this] { menAkgClick(); });
    else if (name == "menLineargrafik") on(item.Name, [this] { menLineargrafikClick(); });
    else on(item.Name, [this, name] { menGrafikItemClick(name); });
  }

  // --- Paarbearbeitung ---
  QMenu* paar = addMenu(nullptr, "menPaarbearbeitung", "&Paarbearbeitung");
  // As with "Grafik", the method runs at each opening, before the items are seen.
  connect(paar, &QMenu::aboutToShow, this, [this] { menPaarbearbeitungClick(); });
  add(paar, {"menPaarspeicherA", "Paarspeicher &A", "Ctrl+A", stOff, ""});
  add(paar, {"menPaarspeicherB", "Paarspeicher &B", "Ctrl+B", stOff, ""});
  addSeparator(paar);
  add(paar, {"menDoppelBild", "&Doppel-Bild", "Ctrl+F9", stOff, ""});
  add(paar, {"menPaarAspekte", "Paar-Aspekte", "Ctrl+F8", stOff, ""});
  add(paar, {"menPaarHalbsummen", "Paar-&Halbsummen", "", stOff, ""});
  addSeparator(paar);
  add(paar, {"menCombin", "&Combin...", "", stOff, ""});
  add(paar, {"menComposit", "C&omposit...", "", stOff, ""});
  add(paar, {"menSVH", "&SVH...", "", stOff, ""});
  addSeparator(paar);
  add(paar, {"menXCombin", "&Mehrfach-Combin...", "", 0, ""});
  add(paar, {"menXComposit", "Mehr&fach-Composit...", "", 0, ""});
  on("menPaarspeicherA", [this] { PaarspeicherA1Click(); });
  on("menPaarspeicherB", [this] { PaarspeicherB1Click(); });
  on("menDoppelBild", [this] { menDoppelBildClick(); });
  // One pair window serves both items; the number selects the view, 0 for the aspects and 1 for
  // the half-sums.
  on("menPaarAspekte", [this] { ShowPairWindow(0); });
  on("menPaarHalbsummen", [this] { ShowPairWindow(1); });
  // The lambda keeps only the pointer. That is enough because string literals live as long as the
  // program.
  for (const char* name : {"menCombin", "menComposit", "menSVH"})
    on(name, [this, name] { HoroscopeKindClick(name); });
  on("menXCombin", [this] { menXCombinClick(); });
  on("menXComposit", [this] { menXCompositClick(); });

  // --- Ausdruck ---
  QMenu* ausdruck = addMenu(nullptr, "menAusdruck", "&Ausdruck");
  add(ausdruck, {"menHoroskopdruck", "Horoskopdruck", "", stOff, ""});
  add(ausdruck, {"menStapeldruck", "Stapeldruck", "", 0, ""});
  addSeparator(ausdruck);
  add(ausdruck, {"menSeiteeinrichten", "Seite ein&richten...", "", 0, ""});
  on("menHoroskopdruck", [this] { Horoskopdruck1Click(); });
  on("menStapeldruck", [this] { menStapeldruckClick(); });
  on("menSeiteeinrichten", [this] { Seiteeinrichten1Click(); });

  // --- Liste ---
  QMenu* liste = addMenu(nullptr, "menListe", "&Liste");
  // Adds the target page to a menu row, so that one loop can connect two kinds of list window.
  struct TListItem {
    TItem Item;
    int Page;  // event-list page; 100 + n: details page n; -1: no action
  };
  // The page numbers are independent of the order of the rows: "menRhythmusliste" stands third but
  // opens page 3, "menDasaListe" stands seventh and opens page 4. Rows can be moved without
  // touching them.
  const TListItem lists[] = {
      {{"menTransitliste", "&Transitliste", "F6", stOff, ""}, 0},
      {{"menDirektionsliste", "&Direktionsliste", "", stOff, ""}, 1},
      {{"menRhythmusliste", "&Rhythmus-Liste", "", stOff, ""}, 3},
      {{"menPrimaerliste", "Primärliste", "Shift+F6", stOff, ""}, 5},
      {{"menProgressionsliste", "&Progressionsliste", "", stOff, ""}, 7},
      {{"menEphemeride", "Ephemeride", "", stOff, ""}, -1},
      {{"menDasaListe", "Dasa-&Liste", "", stOff, ""}, 4},
      {{nullptr, "-", "", 0, ""}, -1},
      {{"menAchsenKontakte", "Achsen-Kontakte", "", 0, ""}, 6},
      {{"menMundanliste", "&Kalenderliste", "", 0, ""}, 2},
      {{nullptr, "-", "", 0, ""}, -1},
      {{"menElemente", "&Elemente", "", 0, ""}, 105},
      {{"menAspekte", "&Aspekte", "F8", stOff, ""}, 103},
      {{"menAspektstellen", "Aspekt&stellen", "", 0, ""}, 108},
      {{"menHalbsummen", "&Halbsummen", "Alt+F9", stOff, ""}, 104},
      {{"menSensitivePunkte", "sensitive &Punkte", "Alt+F3", 0, ""}, 107},
      {{"menGesamtliste", "&Gesamtliste", "", 0, ""}, 110},
      {{"menFixsternliste", "&Fixsternliste", "", 0, ""}, 109},
      {{"menSpeculum", "&Speculum", "", 0, ""}, 102},
      {{"menTraditional", "Traditio&nal", "", 0, ""}, 106},
  };
  for (const TListItem& entry : lists) {
    // Separators leave the loop here, so their page -1 is not looked at.
    if (!entry.Item.Name) {
      addSeparator(liste);
      continue;
    }
    add(liste, entry.Item);
    const int page = entry.Page;
    // The larger range has to be tested first, as 103 is also >= 0. "menAspekte" with 103 opens
    // details page 3, "menTransitliste" with 0 opens event-list page 0, and -1 passes both tests
    // by without a connection.
    if (page >= 100) on(entry.Item.Name, [this, page] { ShowDetailsPage(page - 100); });
    else if (page >= 0) on(entry.Item.Name, [this, page] { menAusloesungslisteClick(page); });
  }

  // --- Texte ---
  menExtras = addMenu(nullptr, "menExtras", "Te&xte");
  add(menExtras, {"menNotizen", "&Notizen", "", stOff, ""});
  add(menExtras, {"N2", "-", "", 0, ""});
  add(menExtras, {"menDeutung", "&Weitere Deutungstexte...", "", 0, ""});
  add(menExtras, {"menMakros", "&Makros", "", stOff | stDesignHidden, ""});
  add(menExtras, {"menTextausHoroskopdatei", "Text aus Horoskopdatei ...", "", 0, ""});
  on("menNotizen", [this] { Notizen1Click(); });
  // The same command serves two items; true marks the one that takes its text from the horoscope
  // file.
  on("menDeutung", [this] { menDeutungClick(false); });
  on("menTextausHoroskopdatei", [this] { menDeutungClick(true); });

  // Comes last so that "Einstellungen" and "Hilfe" stand at the right end of the bar.
  BuildSettingsMenus();
}

// Adds one entry for a text; the hint doubles as the value handed to menTextClick when the entry
// is chosen. Nothing checks for duplicates: calling it twice with the same text gives two entries.
void TMainForm::InsertTextItem(int position, const std::string& caption, const std::string& hint)
{
  // Positions count every action of the menu, also separators and hidden ones. In the menu as
  // first built, 2 puts the entry before "menDeutung", after "menNotizen" and the separator N2.
  const QList<QAction*> items = menExtras->actions();
  // The menu is the parent and so deletes the action; being its child does not yet make it an
  // entry, which the insertion below does.
  auto* a = new QAction(QString::fromStdString(caption), menExtras);
  a->setStatusTip(QString::fromStdString(hint));
  const QString file = QString::fromStdString(hint);
  connect(a, &QAction::triggered, this, [this, file] { menTextClick(file); });
  // A negative position, or one at or past the end, appends instead of failing.
  if (position >= 0 && position < items.size()) menExtras->insertAction(items[position], a);
  else menExtras->addAction(a);
}
