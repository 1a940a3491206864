/*
 * Orders and searches a list of pointers to code objects that the table does not own. Sort
 * arranges the list by one of five modes and records whether it is now in code or name order; Find
 * reads that record to choose between a binary search and a scan. The comparison used for a binary
 * search must match the order Sort produced, which is why lookups and sorting go through the same
 * text comparison.
 */
#include "session/codes/code_table.h"

#include <algorithm>
#include <string_view>

#include "platform/text.h"
#include "session/codes/code.h"
#include "session/codes/wide_field.h"

namespace {

// Reduces a result of whatever size to -1, 0 or 1.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int CompareWide(const char16_t* a, const char16_t* b) {
  return Sign(platform::CompareText(std::u16string_view(a), std::u16string_view(b)));
}

// The second text is the key: "ABCDE" against "ABC" is cut to "ABC" before the comparison. An
// empty key gives -1, so it matches nothing instead of everything.
int ComparePrefix(const char16_t* a, const char16_t* b) {
  std::u16string_view key(b);
  if (key.empty()) return -1;
  std::u16string_view text(a);
  return Sign(platform::CompareText(text.substr(0, key.size()), key));
}

// The first difference decides: {1, 5, 0} against {1, 3, 9} gives 1. The loop runs to the end of
// b, so a must have at least as many numbers.
int CompareNumbers(std::initializer_list<int32_t> a, std::initializer_list<int32_t> b) {
  auto ia = a.begin();
  for (auto ib = b.begin(); ib != b.end(); ++ia, ++ib)
    if (*ia != *ib) return *ia < *ib ? -1 : 1;
  return 0;
}

struct StockNumbers {
  int32_t n1 = 0, n2 = 0, n3 = 0;
};

StockNumbers NumbersOf(const CZvkCode* code) {
  const auto* stock = dynamic_cast<const CZvkStockCode*>(code);
  if (stock == nullptr) return {};
  return {stock->m_nAttrNum1, stock->m_nAttrNum2, stock->m_nAttrNum3};
}

// Modes 3 and 4 settle equal numbers by code; modes 2 and 5 have no second criterion, so equal
// names compare as 0.
int CompareByMode(int mode, const CZvkCode* a, const CZvkCode* b) {
  switch (mode) {
    case 2:
      return CompareWide(a->m_szName, b->m_szName);
    case 3:
    case 4: {
      // Tables of stock codes are sorted this way; any other code counts as numbers 0.
      const StockNumbers na = NumbersOf(a);
      const StockNumbers nb = NumbersOf(b);
      int byNumbers = mode == 3 ? CompareNumbers({na.n1, na.n2, na.n3}, {nb.n1, nb.n2, nb.n3})
                                : CompareNumbers({na.n1}, {nb.n1});
      return byNumbers != 0 ? byNumbers : CompareWide(a->m_szCode, b->m_szCode);
    }
    case 5:
      return CompareWide(a->m_szDispName, b->m_szDispName);
    default:
      return CompareWide(a->m_szCode, b->m_szCode);
  }
}

}  // namespace

CZvkCodeTable::~CZvkCodeTable() = default;

int CZvkCodeTable::CompareName(const CZvkCode* a, const CZvkCode* b) const {
  return CompareWide(a->m_szName, b->m_szName);
}

int CZvkCodeTable::Compare(const CZvkCode* a, const CZvkCode* b) const {
  // A stored mode outside 1 to 5 falls back to code order.
  const bool known = m_nSortMode >= 1 && m_nSortMode <= 5;
  return CompareByMode(known ? m_nSortMode : 1, a, b);
}

int CZvkCodeTable::CompareCode(const CZvkCode* a, const CZvkCode* b) const {
  return CompareWide(a->m_szCode, b->m_szCode);
}

int CZvkCodeTable::ComparePrefixName(const CZvkCode* a, const CZvkCode* b) const {
  return ComparePrefix(a->m_szName, b->m_szName);
}

int CZvkCodeTable::ComparePrefixDispName(const CZvkCode* a, const CZvkCode* b) const {
  return ComparePrefix(a->m_szDispName, b->m_szDispName);
}

int CZvkCodeTable::ComparePrefixCode(const CZvkCode* a, const CZvkCode* b) const {
  return ComparePrefix(a->m_szCode, b->m_szCode);
}

// Copies only the pointers, keeps duplicates and does not re-sort.
void CZvkCodeTable::Append(const CZvkCodeTable* other) {
  if (other == nullptr) return;
  m_arCode.insert(m_arCode.end(), other->m_arCode.begin(), other->m_arCode.end());
}

void CZvkCodeTable::Sort(int mode) {
  if (mode < 1 || mode > 5) return;
  m_nSortMode = mode;
  // The sort works on a copy, so m_arCode keeps its old order until the result is complete.
  std::vector<CZvkCode*> scratch = m_arCode;
  std::sort(scratch.begin(), scratch.end(),
            [mode](const CZvkCode* a, const CZvkCode* b) { return CompareByMode(mode, a, b) < 0; });
  m_arCode = std::move(scratch);
  // One flag clears the other, because a list in name order cannot be binary searched by code.
  if (mode == 1) {
    m_bSortedByCode = 1;
    m_bSortedByName = 0;
  } else if (mode == 2) {
    m_bSortedByName = 1;
    m_bSortedByCode = 0;
  }
}

CZvkCode* CZvkCodeTable::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_arCode[index];
}

// The index is written only on a hit. Among equal entries the scan returns the first, while the
// binary search returns whichever it meets.
template <class Compare3>
CZvkCode* CZvkCodeTable::Find(const CZvkCode* key, bool sorted, Compare3 compare, int* index) const {
  const int n = GetCount();
  if (!sorted) {
    for (int i = 0; i < n; ++i) {
      if (compare(key, m_arCode[i]) != 0) continue;
      if (index != nullptr) *index = i;
      return m_arCode[i];
    }
    return nullptr;
  }
  int low = 0;
  int high = n - 1;
  while (low <= high) {
    // Rounds up: with 4 entries the first probe is (0 + 3 + 1) / 2 = 2. Both branches leave mid
    // out of the next range, so the loop ends.
    const int mid = (low + high + 1) / 2;
    const int c = compare(key, m_arCode[mid]);
    if (c == 0) {
      if (index != nullptr) *index = mid;
      return m_arCode[mid];
    }
    if (c > 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return nullptr;
}

CZvkCode* CZvkCodeTable::FindByCode(const char16_t* code) const {
  if (code == nullptr) return nullptr;
  // A temporary key suffices, since CompareCode reads nothing but m_szCode.
  CZvkCode key;
  zvk::SetField(key.m_szCode, std::u16string_view(code));
  return Find(&key, m_bSortedByCode != 0,
              [this](const CZvkCode* a, const CZvkCode* b) { return CompareCode(a, b); }, nullptr);
}

// Only the key's m_szName matters here, and index may be null.
CZvkCode* CZvkCodeTable::FindByName(const CZvkCode* key, int* index) const {
  if (key == nullptr) return nullptr;
  return Find(key, m_bSortedByName != 0,
              [this](const CZvkCode* a, const CZvkCode* b) { return CompareName(a, b); }, index);
}
