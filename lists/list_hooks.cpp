/*
 * Provides the single hook table, created on the first call.
 */
#include "lists/list_hooks.h"

TEventListDialogHooks& EventListDialogHooks()
{
  static TEventListDialogHooks hooks;
  return hooks;
}
