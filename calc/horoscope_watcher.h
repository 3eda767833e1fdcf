#pragma once
// A keeper of horoscopes it does not own. The program's formula object keeps
// the horoscopes of its last formula after the call, and the next user of
// the object may run a formula without handing any (a plot file's formula
// lines); the window that owned them may be closed meanwhile. Every horoscope
// that goes tells each watcher first, so a watcher never holds one that is
// gone.

class THorBasis0;

class THoroscopeWatcher {
 public:
  THoroscopeWatcher();
  virtual ~THoroscopeWatcher();
  THoroscopeWatcher(const THoroscopeWatcher&) = delete;
  THoroscopeWatcher& operator=(const THoroscopeWatcher&) = delete;

  // The horoscope is being destroyed: only its address may be compared.
  virtual void HoroscopeGone(const THorBasis0* horoscope) = 0;

  // Tells every watcher (the horoscope's destructor calls it).
  static void NotifyGone(const THorBasis0* horoscope);

 private:
  // The live watchers in a list of their own links: a horoscope freed at
  // program exit may still reach the list after other statics are gone.
  THoroscopeWatcher* previous_ = nullptr;
  THoroscopeWatcher* next_ = nullptr;
};
