#pragma once
// The data-entry dialog on the program's settings (tests/program_settings_scope.h):
// the shipped atlas, copies of the user files, the pinned clock, scripted
// dialogs and a hand-over object.

#include "calc/global_data.h"
#include "calc/horoscope.h"
#include "calc/kinds/kind_factory.h"
#include "core/dialogs.h"
#include "core/ui/dialog_helpers.h"
#include "core/zone_lookup.h"
#include "data/time_zones.h"
#include "data/ui/data_entry_dialog.h"
#include "data/ui/date_edit.h"
#include "tests/program_settings_scope.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class EntryDialogTest : public ::testing::Test {
protected:
  EntryDialogTest()
  {
    SetZoneLookup(&ZoneList);
    InstallHoroscopeKinds();
    Dialog = std::make_unique<TdlgEingabe>();
  }
  ~EntryDialogTest() override
  {
    Dialog.reset();
    SetZoneLookup(nullptr);
  }

  TdlgEingabe& D() { return *Dialog; }

  // Sets the dialog up and shows it as the modal run would.
  void Open(int kind, THorBasis* base = nullptr)
  {
    D().SetupForKind(base, kind);
    D().show();
    D().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&D()));
    Deliver();
  }

  // Runs the posted requests (next control, input helps, button states).
  static void Deliver()
  {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  static QWidget* Focus() { return QApplication::focusWidget(); }

  // Types over the focused field's whole text, as a user would.
  static void TypeHere(const QString& text)
  {
    QWidget* f = Focus();
    ASSERT_NE(f, nullptr);
    QLineEdit* edit = qobject_cast<QLineEdit*>(f);
    if (auto* combo = qobject_cast<QComboBox*>(f)) edit = combo->lineEdit();
    ASSERT_NE(edit, nullptr) << f->metaObject()->className();
    edit->selectAll();
    TypeKeys(edit, text);
  }

  // Key by key; a letter beyond ASCII ("München") as a key of its own text.
  static void TypeKeys(QWidget* widget, const QString& text)
  {
    for (const QChar c : text)
      if (c.unicode() < 0x80)
        QTest::keyClick(widget, c.toLatin1());
      else
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }

  static void Type(QWidget* field, const QString& text)
  {
    field->setFocus();
    Deliver();
    TypeHere(text);
  }

  static void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
  {
    QWidget* f = Focus();
    QTest::keyClick(f ? f : QApplication::activeWindow(), static_cast<Qt::Key>(key), mods);
    Deliver();
  }

  // Chooses an entry with the arrow keys, as a user would.
  static void Select(QComboBox* box, const QString& text)
  {
    box->setFocus();
    Deliver();
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    for (int n = 0; n < 10 && box->currentIndex() < i; ++n) QTest::keyClick(box, Qt::Key_Down);
    for (int n = 0; n < 10 && box->currentIndex() > i; ++n) QTest::keyClick(box, Qt::Key_Up);
    Deliver();
  }

  // Types a place name the atlas lacks and keeps it with Escape in the place
  // list, as the list's help says ("ESC für Eingabe eines neuen Ortes").
  bool KeepNewPlace(const QString& name)
  {
    Type(D().edOrt, name);
    Key(Qt::Key_Return);
    if (D().CurrentInputHelp() != ihPlaceList || !D().HelpControl("eines neuen Ortes")) return false;
    Key(Qt::Key_Escape);
    return D().CurrentInputHelp() == 0 && D().edOrt->text() == name;
  }

  // Types the answer into the open input help's edit and presses its "Ok".
  void AnswerHelp(const QString& text)
  {
    QLineEdit* edit = D().HelpEdit();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::mouseClick(D().HelpControl("Ok"), Qt::LeftButton);
    Deliver();
  }

  // The horoscope handed over by the last OK.
  THorBasis* Handed() { return Global.Get(gsNew); }

  TProgramSettingsScope Settings;
  TZoneListLookup ZoneList;
  TGlobalData Global;
  TScriptedDialogScope Script;
  std::unique_ptr<TdlgEingabe> Dialog;
};
