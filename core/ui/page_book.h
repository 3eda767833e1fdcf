#pragma once
// A page book (QTabWidget) as high as the page it shows: a dialog with one
// tall page and short ones would otherwise open with a band of nothing under
// the short ones. The book keeps the width of its widest page, so that the
// dialog does not change its width between pages, and its window grows or
// shrinks to the page chosen. Call it once the book stands in its window.

class QTabWidget;

// With fixedSize the window takes the size of each page as its one size,
// which the user cannot change (a window manager then draws no resize bar
// under it); it is never narrower than its caption needs.
void FitBookToPage(QTabWidget* book, bool fixedSize = false);
