#pragma once
// String lists: lines of text, each with an object slot.
//
// TStringList is the plain list the whole program passes around (it does not
// own the objects of its lines); TObjectList owns them, TMegaStringList keeps
// lines longer than 255 characters in a CString object, and TDictionary hands
// out consecutive ids for names. Letter case is ignored when looking up lines
// unless CaseSensitive is set.

#include "core/cstring.h"
#include "core/object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStringList : public TObject {
 public:
  enum class Duplicates { Ignore, Accept, Error };

  TStringList() = default;
  TStringList(const TStringList&) = delete;
  TStringList& operator=(const TStringList&) = delete;
  ~TStringList() override = default;

  int GetCount() const { return static_cast<int>(lines_.size()); }
  // Index errors raise Exception("List index out of bounds (n)").
  const std::string& Get(int index) const;
  void Put(int index, std::string_view text);
  TObject* GetObject(int index) const;
  void PutObject(int index, TObject* object);

  // In a sorted list the line goes to its place; duplicates follow the setting.
  int Add(std::string_view text);
  int AddObject(std::string_view text, TObject* object);
  void Insert(int index, std::string_view text);
  void InsertObject(int index, std::string_view text, TObject* object);
  void AddStrings(const TStringList& other);
  // Lines and object references of another list (not the objects themselves).
  void Assign(const TStringList& other);
  void Delete(int index);
  void Clear();
  void Exchange(int a, int b);
  void Move(int from, int to);

  int IndexOf(std::string_view text) const;
  int IndexOfObject(const TObject* object) const;

  // Lines of the form name=value.
  std::string GetName(int index) const;
  std::string GetValueFromIndex(int index) const;
  int IndexOfName(std::string_view name) const;
  std::string GetValue(std::string_view name) const;
  // An empty value removes the line; a new name is appended.
  void SetValue(std::string_view name, std::string_view value);

  // The lines joined with CR LF after each; SetText splits at CR LF, LF or CR.
  std::string GetText() const;
  void SetText(std::string_view text);

  bool GetSorted() const { return sorted_; }
  void SetSorted(bool sorted);
  bool GetCaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);
  Duplicates GetDuplicates() const { return duplicates_; }
  void SetDuplicates(Duplicates d) { duplicates_ = d; }
  void Sort();
  // Binary search of a sorted list: true when found; index is the place of
  // the line or where it would go.
  bool Find(std::string_view text, int& index) const;

  // Compares two texts as the list does (letter case by the setting).
  int CompareStrings(std::string_view a, std::string_view b) const;

 private:
  struct Line {
    std::string text;
    TObject* object = nullptr;
  };
  void CheckIndex(int index) const;

  std::vector<Line> lines_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  Duplicates duplicates_ = Duplicates::Ignore;
};

// A string list that owns the objects of its lines.
class TObjectList : public TStringList {
 public:
  ~TObjectList() override;
  // Frees the object of every line, then clears the list.
  void FreeAndClear();
};

// Lines of any length: a line of 256 characters or more keeps its text in a
// CString object of the line (its plain string is then ignored).
class TMegaStringList : public TStringList {
 public:
  ~TMegaStringList() override;

  // The line, its first 255 characters for a long line.
  std::string GetLine(int index) const;
  // The whole line, in a scratch CString owned by the list and valid until
  // the next call.
  CString* GetLongLine(int index);
  // Appends empty lines until the index exists, then sets the line from the
  // CString when given, else from the text; a negative index does nothing.
  void SetLine(int index, std::string_view text, const CString* longText);
  // The plain line; the line's object goes.
  void SetShortLine(int index, std::string_view text);
  // 256 characters or more go into the line's object; shorter texts become
  // the plain line and any object goes.
  void SetLongLine(int index, const CString* text);
  void AppendToLine(int index, std::string_view text);
  void DeleteLine(int index);
  void FreeAndClear();

 private:
  CString* LongOf(int index) const;
  std::unique_ptr<CString> scratch_;
};

// Names with consecutive ids 0, 1, 2... in the order of first use; the
// list's own lines are name=id, letter case ignored.
class TDictionary : public TStringList {
 public:
  ~TDictionary() override;
  int GetId(std::string_view name);
  // Empty for an unknown id.
  std::string GetName(int id) const;

 private:
  std::unique_ptr<TStringList> names_;
};
