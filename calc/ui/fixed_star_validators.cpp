/*
 * Keeps the one star that the editor's fields share, created on first use.
 */
#include "calc/ui/fixed_star_validators.h"

TFixstern& FixsternWorkingStar()
{
  static TFixstern star;
  return star;
}
