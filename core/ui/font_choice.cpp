#include "core/ui/font_choice.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>

QString FamilyWithoutFoundry(const QString& family)
{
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
  if (stored.trimmed().isEmpty()) return -1;
  const int found = find(stored);
  return found >= 0 ? found : find(QFontInfo(QFont(stored.trimmed())).family());
}

QFont ConfirmedFont(const QFont& stored, const QFont& shown, const QFont& chosen)
{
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
