#pragma once
// CZvkCodeTable: an ordered set of code objects of one kind. A table never owns its codes (the
// code-table manager does) and a code may sit in many tables. Searches are binary only after a
// sort by code or by name; comparisons ignore letter case in the ASCII range.

#include <cstdint>
#include <vector>

class CZvkCode;

class CZvkCodeTable {
 public:
  explicit CZvkCodeTable(int32_t kind = 0) : m_nKind(kind) {}
  CZvkCodeTable(const CZvkCodeTable&) = delete;
  CZvkCodeTable& operator=(const CZvkCodeTable&) = delete;
  virtual ~CZvkCodeTable();

  virtual int CompareName(const CZvkCode* a, const CZvkCode* b) const;
  virtual int Compare(const CZvkCode* a, const CZvkCode* b) const;
  virtual int CompareCode(const CZvkCode* a, const CZvkCode* b) const;
  virtual int ComparePrefixName(const CZvkCode* a, const CZvkCode* b) const;
  virtual int ComparePrefixDispName(const CZvkCode* a, const CZvkCode* b) const;
  virtual int ComparePrefixCode(const CZvkCode* a, const CZvkCode* b) const;

  void Add(CZvkCode* code) { m_arCode.push_back(code); }
  void Append(const CZvkCodeTable* other);
  // Modes 1 code, 2 name, 3 the three stock numbers, 4 the first stock number, 5 display name.
  void Sort(int mode);
  // The first 32 characters of the text are the key.
  CZvkCode* FindByCode(const char16_t* code) const;
  CZvkCode* FindByName(const CZvkCode* key, int* index) const;
  int GetCount() const { return static_cast<int>(m_arCode.size()); }
  CZvkCode* GetAt(int index) const;

  int32_t m_nKind;
  int32_t m_nSortMode = 1;
  int32_t m_bSortedByCode = 0;
  int32_t m_bSortedByName = 0;
  std::vector<CZvkCode*> m_arCode;

 private:
  template <class Less>
  CZvkCode* Find(const CZvkCode* key, bool sorted, Less compare, int* index) const;
};
