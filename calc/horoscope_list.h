#pragma once
// The list of live horoscopes with the file and record each came from. It
// refers to the horoscopes and never owns them; the file names are shared
// slots whose indexes stay valid while any entry refers to them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class THorBasis;

struct THoroskop {
  const THorBasis* Horoscope = nullptr;
  std::int32_t Position = -1;   // record position, -1 unknown
  std::int32_t NameIndex = -1;  // index into the name list, -1 none
};

class THoroskope {
 public:
  void Register(const THorBasis* horoscope);
  void Unregister(const THorBasis* horoscope);
  THoroskop* FindEntry(const THorBasis* horoscope);
  void GetFilePosition(const THorBasis* horoscope, std::int32_t& position, std::string& fileName) const;
  // A null file name makes both the name and the position unknown.
  void SetFilePosition(const THorBasis* horoscope, const std::string* fileName, std::int32_t position);
  bool HasFile(const THorBasis* horoscope) const;
  void PruneFileNames();

  std::size_t Count() const { return entries_.size(); }
  const std::vector<std::string>& FileNames() const { return names_; }

 private:
  const THoroskop* Find(const THorBasis* horoscope) const;
  const std::string* NameOf(const THoroskop& entry) const;

  std::vector<std::unique_ptr<THoroskop>> entries_;
  std::vector<std::string> names_;
};

// The one list of the program.
THoroskope& Horoskope();
