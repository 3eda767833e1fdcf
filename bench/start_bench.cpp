// The program's start: from the main block's first step to the main window
// shown and painted, on an empty home (a first start, which writes its
// settings folders) and without the splash. Target: 0.5 s.
#include <benchmark/benchmark.h>

#include "core/data_dirs.h"
#include "shell/main_form.h"
#include "shell/program_run.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

void SetHome(const QString& path)
{
  ::setenv("HOME", path.toUtf8().constData(), 1);
  ::setenv("XDG_CONFIG_HOME", (path + "/config").toUtf8().constData(), 1);
  ::setenv("XDG_DATA_HOME", (path + "/data").toUtf8().constData(), 1);
}

void BM_StartToMainWindowShown(benchmark::State& state)
{
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir home;
    SetHome(home.path());
    std::optional<TProgramRun> run;
    state.ResumeTiming();

    run.emplace(StartOptionsFrom(ProgramArguments()));
    run->ShowMainWindow();
    QCoreApplication::processEvents();
    run->MainForm().repaint();

    state.PauseTiming();
    benchmark::DoNotOptimize(run->MainForm().isVisible());
    run.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  SetProgramArguments({"--no-splash"});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
