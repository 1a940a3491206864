#pragma once
// The header click cycle of the lists: a click on another column sorts by it (ascending first,
// or descending first), a second click turns the direction, a third clears the sort column.

#include "platform/qt/virtual_tree_types.h"

inline void CycleHeaderSort(platform::qt::TVTHeader& header, platform::qt::TColumnIndex column,
                            bool descendingFirst) {
  using platform::qt::TSortDirection;
  const TSortDirection first =
      descendingFirst ? TSortDirection::sdDescending : TSortDirection::sdAscending;
  const TSortDirection second =
      descendingFirst ? TSortDirection::sdAscending : TSortDirection::sdDescending;
  if (column != header.SortColumn()) {
    header.SetSortColumn(column);
    header.SetSortDirection(first);
  } else if (header.SortDirection() == first) {
    header.SetSortDirection(second);
  } else {
    header.SetSortColumn(platform::qt::NoColumn);
    header.SetSortDirection(first);
  }
}
