// A data file of 16,000 horoscopes: opening it, finding a person by surname
// as the file window's text search does, and saving it in full.
#include <benchmark/benchmark.h>

#include "calc/horoscope_record.h"
#include "data/dat_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace {

constexpr int kRecords = 16000;

std::string MakeFile(const QTemporaryDir& dir)
{
  const std::string path = dir.path().toStdString() + "/bench.DAT";
  std::string bytes;
  bytes.reserve(kRecords * kARecSize);
  for (int i = 0; i < kRecords; ++i) {
    TArecData d;
    d.First = "Vorname" + std::to_string(i);
    d.Surname = "Name" + std::to_string(i);
    d.Place = "Wien";
    d.DayJd = 2415020.5 + i;
    d.BirthDayJd = d.DayJd;
    d.LocalYear = 1900 + i / 365;
    TARec rec;
    StoreArecData(d, rec);
    bytes.append(rec.Bytes.begin(), rec.Bytes.end());
  }
  QFile f(QString::fromStdString(path));
  if (f.open(QIODevice::WriteOnly)) f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return path;
}

void BM_OpenFile(benchmark::State& state)
{
  QTemporaryDir dir;
  const std::string path = MakeFile(dir);
  for (auto _ : state) {
    CDatDatei f;
    f.Open(path, 0);
    benchmark::DoNotOptimize(f.Count());
  }
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond);

void BM_SearchByName(benchmark::State& state)
{
  QTemporaryDir dir;
  const std::string path = MakeFile(dir);
  CDatDatei f;
  f.Open(path, 0);
  for (auto _ : state) {
    int hit = -1;
    for (int n = 0; n < f.Count() && hit < 0; ++n)
      if (f.GetName(n) == "Name15999") hit = n;
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_SearchByName)->Unit(benchmark::kMillisecond);

void BM_SaveFile(benchmark::State& state)
{
  QTemporaryDir dir;
  const std::string path = MakeFile(dir);
  CDatDatei f;
  f.Open(path, 0);
  for (auto _ : state) {
    f.SetNamed(true);
    benchmark::DoNotOptimize(f.Save());
  }
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

}  // namespace
