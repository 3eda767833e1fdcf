// Every benchmark program runs in a home and working folder of its own, made
// before main and removed at exit, so that nothing it writes (settings, orb
// sets, parameter files) lands in the user's home or in the checkout.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

struct TBenchHome {
  std::string Path;
  TBenchHome()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "dalvos-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    Path = pattern;
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::setenv(v, Path.c_str(), 1);
    if (::chdir(Path.c_str()) != 0) Path.clear();
  }
  ~TBenchHome()
  {
    if (Path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
};

const TBenchHome gHome;

}  // namespace
