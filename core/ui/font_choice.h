#pragma once
// Font boxes fed from the system's families. Settings name families as the
// user's other machines know them ("Arial"); a desktop without that family
// draws it with a substitute, and a box that only knows the system's list
// must neither show a stranger for it nor replace it when the user changes
// nothing.

#include <QFont>
#include <QString>
#include <QStringList>

class QDialog;

// The family without the foundry that Qt appends when several foundries
// supply it ("C059 [UKWN]" -> "C059"): settings hold the family alone.
QString FamilyWithoutFoundry(const QString& family);
// The system's families without foundries, each once, sorted.
QStringList PlainFontFamilies();
// The entry of `families` for a stored family: the family itself (trimmed,
// any case), else the family the system draws it with; -1 when neither.
int FindFontFamily(const QStringList& families, const QString& stored);
// What a font dialog that was given `stored` and showed `shown` for it
// returns as the user's choice: `stored` itself when the choice is what the
// dialog showed, so that OK without a change keeps the setting, and the
// stored family with the new size or style when only those changed.
QFont ConfirmedFont(const QFont& stored, const QFont& shown, const QFont& chosen);

// Qt's font dialog opens with the size it has at the standard font, where
// its lists show six rows; with a larger font they would show two or three.
// It grows until each list shows `rows` rows, as far as the screen allows.
void GiveFontListsRoom(QDialog& dialog, int rows = 6);
