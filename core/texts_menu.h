#pragma once
// The "Texte" menu of the main window, as the settings see it. The settings
// add one item per configured interpretation-text file when they are read;
// the main window implements this interface and runs the file named in an
// item's hint when it is clicked.

#include <string>

class TTextsMenuHost {
public:
  virtual ~TTextsMenuHost() = default;
  // Inserts an item into the menu "Te&xte" at the position (2, 3, ... in the
  // order of the settings file); the hint is the normalised file name.
  virtual void InsertTextItem(int position, const std::string& caption,
                              const std::string& hint) = 0;
};
