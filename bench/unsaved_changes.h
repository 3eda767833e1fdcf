#pragma once
// The unsaved changes of a day's work in a large file, as its window keeps
// them: 20 records replaced, 10 stored anew, 5 deleted and a new order.
#include "calc/horoscope.h"
#include "data/hor_file.h"

#include <QFile>

#include <string>

// Makes the changes in `file` (opened to keep its changes until a save) and
// returns the journal they leave beside it; empty when none was written.
inline std::string JournalOfADaysChanges(CHorDatei& file)
{
  std::unique_ptr<THorBasis> h = file.GetHoroscope(0);
  for (int i = 0; i < 20; ++i) {
    h->SetNames("Geaendert", "Name" + std::to_string(i));
    file.Replace(*h, i * 500);
  }
  for (int i = 0; i < 10; ++i) {
    h->SetNames("Neu", "Name" + std::to_string(i));
    file.Append(*h);
  }
  for (int i = 0; i < 5; ++i) file.SetState(i * 1000 + 7, hsDeleted, ssSet);
  file.Sort(2, false, true, 0, 1.0);
  h->SetStored(1);
  QFile j(QString::fromStdString(file.GetFileName() + ".ungespeichert"));
  return j.open(QIODevice::ReadOnly) ? j.readAll().toStdString() : std::string();
}

// A long day's work: `stores` records replaced one by one, each its own
// entry of the journal, which is returned.
inline std::string JournalOfManyStores(CHorDatei& file, int stores)
{
  std::unique_ptr<THorBasis> h = file.GetHoroscope(0);
  for (int i = 0; i < stores; ++i) {
    h->SetNames("Geaendert", "Name" + std::to_string(i));
    file.Replace(*h, (i * 16) % file.Count());
  }
  h->SetStored(1);
  QFile j(QString::fromStdString(file.GetFileName() + ".ungespeichert"));
  return j.open(QIODevice::ReadOnly) ? j.readAll().toStdString() : std::string();
}
