#pragma once
// Reordering a collection in place, for the lists of this folder that sort themselves. The
// collection keeps its order to itself, so every item is taken out and put back in the new order
// with the announcements off: nothing changed for the listeners or for the next save. Holds the
// collection's lock throughout.

namespace Shared::Data::Items::detail {

template <class Items>
void SortSilently(Items& items, const typename Items::TSortProc& comparison) {
  items.Lock();
  const auto sorted = items.ToArray(comparison);
  const bool wasDisabled = items.DisableEvent();
  const bool wasChanged = items.IsChanged();
  items.SetDisableEvent(true);
  for (const auto& item : sorted) items.Remove(item);
  for (const auto& item : sorted) items.Add(item);
  items.SetDisableEvent(wasDisabled);
  items.SetIsChanged(wasChanged);
  items.Unlock();
}

}  // namespace Shared::Data::Items::detail
