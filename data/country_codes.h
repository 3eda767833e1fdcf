#pragma once
// Country codes as other programs write them in exchange files, turned into
// the codes of the atlas.

#include <string>

// The atlas's code of a country that a record gives in one of the common
// conventions: the atlas's own code ("D", "USA", "CH"), a two- or
// three-letter ISO code ("DE", "DEU"), "UK" for Great Britain, a code in
// brackets after a state or region ("NY (US)"), or a country code with a
// state code and its name ("USMA-Massachusetts"). A text that follows none
// of them comes back as it was given.
std::string AtlasCountryCode(const std::string& text);
