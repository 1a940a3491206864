/*
 * Ties window class names to the functions that open those windows, so that the registry can open
 * a screen by name. Plain screens ignore the id they are given, while the theme and expert screens
 * pass it on and can report the id of an existing window.
 */
#include "app/forms/screens/screens_binding.h"

#include "app/forms/form_registry.h"
#include "app/forms/screens/expert_pick_forms.h"
#include "app/forms/screens/pick_list_forms.h"
#include "app/forms/screens/rank_logic_form.h"
#include "app/forms/screens/stock_theme_form.h"

namespace {

template <class Form, Form& (*Accessor)()>
TScreenBinding SingleScreen() {
  // The accessor is called inside the lambda, when the screen is opened, and not while the binding
  // is built.
  return ScreenBinding<Form>([](const std::string&) { Accessor().ShowForm(); });
}

// An expert id opens that expert's window of the registry; the reopening's empty id opens the
// single-instance window.
template <class Form, class Core>
TScreenBinding ExpertScreen(Core& (*core)(), Form& (*single)()) {
  // Both accessors are captured as plain function pointers, so neither the core nor the single
  // window is fetched before an opening needs it.
  return ScreenBinding<Form>(
      [core, single](const std::string& expId) {
        if (expId.empty()) {
          single().ShowForm(expId);
          return;
        }
        core().ShowForm(expId);
      },
      {}, [](const Form& form) { return form.ExpId(); });
}

}  // namespace

void BindPickListScreens(TFormRegistry& registry) {
  registry.Bind("TVPLogicForm", SingleScreen<TVPLogicForm, VPLogicForm>());
  registry.Bind("TRealtimeVIForm", SingleScreen<TRealtimeVIForm, RealtimeVIForm>());
  registry.Bind("TTotalPickupsForm", SingleScreen<TTotalPickupsForm, TotalPickupsForm>());
  registry.Bind("TSPLogicForm", SingleScreen<TSPLogicForm, SPLogicForm>());
  registry.Bind("TPerfGoldLogicForm", SingleScreen<TPerfGoldLogicForm, PerfGoldLogicForm>());
  registry.Bind("TTopMarketCapForm", SingleScreen<TTopMarketCapForm, TopMarketCapForm>());
  registry.Bind("TStockScoreForm", SingleScreen<TStockScoreForm, StockScoreForm>());
  registry.Bind("THPriceForm", SingleScreen<THPriceForm, HPriceForm>());
  registry.Bind("TRankLogicForm", SingleScreen<TRankLogicForm, RankLogicForm>());

  TScreenBinding theme = ScreenBinding<TStockThemeForm>(
      [](const std::string& themesId) { StockThemeFormCore().ShowForm(themesId); }, {},
      [](const TStockThemeForm& form) { return form.StockThemesId(); });
  // Asks the core whether this theme id is showing. It has to be set before the move below, which
  // hands the binding over to the registry.
  theme.IsShowing = [](const std::string& themesId) {
    return StockThemeFormCore().IsShowingForm(themesId);
  };
  registry.Bind("TStockThemeForm", std::move(theme));
  // Only the form type is spelled out; the core's type is deduced from the first function pointer.
  registry.Bind("TTopPicksForm", ExpertScreen<TTopPicksForm>(&TopPicksFormCore, &TopPicksForm));
  registry.Bind("TStockCompForm", ExpertScreen<TStockCompForm>(&StockCompFormCore, &StockCompForm));
}
