#pragma once
// How many inputs a fuzz target runs. In CTest it runs its first `least`
// seeded inputs, then more, up to `most`, while its few seconds last, so that
// a slow or busy machine still runs the same first inputs and a run stays
// short. With DALVOS_FUZZ_SECONDS=<n> it runs the same first inputs and then
// goes on, without an upper bound, until n seconds are up, so that a long run
// under the sanitizer reaches far past the seeded ones; it then says how many
// inputs it ran.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

namespace dalvos_test {

// The seconds of a long run, 0 in CTest.
inline int FuzzSeconds()
{
  const char* s = std::getenv("DALVOS_FUZZ_SECONDS");
  return s ? std::max(0, std::atoi(s)) : 0;
}

class TFuzzBudget {
public:
  using TClock = std::chrono::steady_clock;

  // A target of several phases gives each its share of a long run.
  TFuzzBudget(std::string target, long least, long most, std::chrono::milliseconds ctestTime, double share = 1.0)
      : Target(std::move(target)), Least(least), Most(most), Seconds(FuzzSeconds()),
        End(TClock::now() + (Seconds > 0 ? std::chrono::milliseconds(static_cast<long>(Seconds * 1000.0 * share))
                                         : ctestTime))
  {
  }

  ~TFuzzBudget()
  {
    if (Seconds > 0)
      std::cout << Target << ": " << Ran << " inputs in "
                << std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - Start).count() / 1000.0
                << " s\n";
  }

  TFuzzBudget(const TFuzzBudget&) = delete;
  TFuzzBudget& operator=(const TFuzzBudget&) = delete;

  // Whether input number `done` (counted from 0) is to run.
  bool More(long done)
  {
    const bool more = done < Least || ((Seconds > 0 || done < Most) && TClock::now() < End);
    if (more) Ran = std::max(Ran, done + 1);
    return more;
  }

  bool LongRun() const { return Seconds > 0; }

private:
  std::string Target;
  long Least;
  long Most;
  int Seconds;
  TClock::time_point Start = TClock::now();
  TClock::time_point End;
  long Ran = 0;
};

} // namespace dalvos_test
