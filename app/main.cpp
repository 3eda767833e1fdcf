/*
 * Hands the command line to RunDalvos and exits with its result.
 */
#include "app/program.h"

int main(int argc, char** argv)
{
  return RunDalvos(argc, argv);
}
