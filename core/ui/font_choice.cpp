/*
 * Matches the font families named in settings against those the system has, and decides what a
 * font dialog's answer means for the stored font. Families are compared without foundry and case,
 * so FamilyWithoutFoundry serves the list, the search and the confirmation alike. The function
 * that enlarges the dialog stands apart from these and keeps no state.
 */
#include "core/ui/font_choice.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLayout>
#include <QListView>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include <algorithm>

QString FamilyWithoutFoundry(const QString& family)
{
  // Anchored at the end: only a closing bracket group goes, while brackets in the middle of a name
  // stay.
  static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]\\s*$"));
  return QString(family).remove(foundry).trimmed();
}

QStringList PlainFontFamilies()
{
  QStringList families;
  for (const QString& family : QFontDatabase::families()) families << FamilyWithoutFoundry(family);
  families.removeDuplicates();
  families.sort(Qt::CaseInsensitive);
  return families;
}

int FindFontFamily(const QStringList& families, const QString& stored)
{
  const auto find = [&families](const QString& family) {
    const QString wanted = FamilyWithoutFoundry(family);
    for (int i = 0; i < families.size(); ++i)
      if (families[i].trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return -1;
  };
  // An empty name would otherwise reach QFontInfo and match whatever family the system falls back
  // to.
  if (stored.trimmed().isEmpty()) return -1;
  const int found = find(stored);
  return found >= 0 ? found : find(QFontInfo(QFont(stored.trimmed())).family());
}

QFont ConfirmedFont(const QFont& stored, const QFont& shown, const QFont& chosen)
{
  // Compared with the font shown, not the one stored: where a substitute was drawn, an untouched
  // dialog returns the substitute's name.
  const bool sameFamily =
      FamilyWithoutFoundry(chosen.family()).compare(FamilyWithoutFoundry(shown.family()), Qt::CaseInsensitive) == 0;
  if (sameFamily && chosen.pointSizeF() == shown.pointSizeF() && chosen.weight() == shown.weight() &&
      chosen.italic() == shown.italic() && chosen.underline() == shown.underline() &&
      chosen.strikeOut() == shown.strikeOut())
    return stored;
  QFont font = chosen;
  font.setFamily(sameFamily ? stored.family() : FamilyWithoutFoundry(chosen.family()));
  return font;
}

void GiveFontListsRoom(QDialog& dialog, int rows)
{
  QLayout* layout = dialog.layout();
  if (!layout) return;
  const QScreen* screen = dialog.screen();
  // Nine tenths of the usable height, 972 of 1080 pixels; without a screen the present height is
  // the limit and nothing grows.
  const int most = screen ? screen->availableGeometry().height() * 9 / 10 : dialog.height();
  // The lists share what the dialog grows by with its other rows: measure
  // again after each step.
  layout->activate();
  for (int step = 0; step < 4; ++step) {
    // A dialog not shown yet lays its children out only when asked.
    layout->setGeometry(dialog.rect());
    int missing = 0;
    for (const QListView* list : dialog.findChildren<QListView*>()) {
      const int row = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
      // Room for a scroll bar below the rows, where one may come.
      const int bar = list->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                          ? 0
                          : list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
      // For 6 rows of 20 pixels, a bar of 14 and a list 80 high with a frame of 1, 120 + 14 - 78 =
      // 56 pixels are missing; the neediest list decides.
      missing = std::max(missing, rows * row + bar - (list->height() - 2 * list->frameWidth()));
    }
    const int height = std::min(most, dialog.height() + missing);
    if (missing <= 0 || height <= dialog.height()) return;
    dialog.resize(dialog.width(), height);
  }
}
