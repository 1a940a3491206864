#pragma once
// Single-instance windows: the accessor creates the window (no owner) on first use, closing frees
// it (WA_DeleteOnClose, set by the window) and the accessor's QPointer forgets it; the units'
// finalization (platform::FinalizeSingletons, run before the QApplication ends) frees a window
// still open. UI thread only.

#include <QPointer>

#include "platform/singletons.h"

namespace forms_detail {

template <class Form>
struct TFormHolder {
  QPointer<Form> form;
  ~TFormHolder() { delete form.data(); }
};

}  // namespace forms_detail

// The window if it exists; never creates it.
template <class Form>
Form* ExistingForm() {
  auto* holder = platform::Singleton<forms_detail::TFormHolder<Form>>::TryInstance();
  return holder != nullptr ? holder->form.data() : nullptr;
}

// The window, created on first use.
template <class Form>
Form& SingleForm() {
  if (Form* existing = ExistingForm<Form>()) return *existing;
  // Made before its holder, so that what the window's construction creates first (the settings)
  // is finalized after the window.
  auto* form = new Form();
  platform::Singleton<forms_detail::TFormHolder<Form>>::Instance().form = form;
  return *form;
}
