#pragma once
// The steps of a replace of a whole horoscope file at which the tests kill
// the program, and whether the new version has the name by then.
#include "data/hor_file.h"

#include <csignal>
#include <vector>

struct TReplaceStep {
  TSaveStep Step;
  bool Replaced;
};

inline const std::vector<TReplaceStep>& ReplaceSteps()
{
  static const std::vector<TReplaceStep> steps = {
      {svCreated, false},    {svWriteTemp, false}, {svBackup, false},   {svBackupNotes, false},
      {svNotesReady, false}, {svRename, false},    {svReplaced, true}, {svNotesRename, true}};
  return steps;
}

// In a child process: the program dies when the replace comes to the step.
inline void DieAtReplaceStep(TSaveStep step)
{
  SetSaveFaultHook([step](TSaveStep at) {
    if (at == step) raise(SIGKILL);
    return false;
  });
}
