/*
 * Fills the form registry with one binding per window class, each made of an opener that takes a
 * single string and, for some screens, readers that give a showing window's kind or expert id back
 * as text. The openers turn that string into what the window needs: a JSON array for a messenger
 * channel, a JSON object for a notice, an expert id, a stock code or a short kind. Opener and kind
 * reader of one screen must agree on the text, because a kind saved from a window comes back later
 * as an opener's argument.
 */
#include "app/forms/screen_bindings.h"

#include <exception>
#include <string>

#include "app/client/messenger/messenger_types.h"
#include "app/client/messenger/ui/msg_form.h"
#include "app/client/messenger/ui/msg_form_core.h"
#include "app/forms/chart_main.h"
#include "app/forms/chart_tools/search_stock_keyword_form.h"
#include "app/forms/chart_tools/watch_stocks_form.h"
#include "app/forms/form_registry.h"
#include "app/forms/live_stream_form.h"
#include "app/forms/market_charts/comp_index_chart_form.h"
#include "app/forms/market_charts/index_m_chart_form.h"
#include "app/forms/market_charts/tree_map_charts_form.h"
#include "app/forms/menus_form.h"
#include "app/forms/my_page_form.h"
#include "app/forms/noti_push.h"
#include "app/forms/push_list_form.h"
#include "app/forms/push_notice_form.h"
#include "app/forms/trading/tavu_trading_form.h"
#include "app/forms/screens/screens_binding.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/json_types.h"

namespace {

namespace Items = Shared::Data::Items;

// A messenger window's argument in the form [MsgType, TCPExpertData array]; false for any other
// text (an expert id).
bool ReadMessengerChannel(const std::string& arg, TMessengerMsgType& type,
                          Items::TCPExpertData& data) {
  // The first character tells the two forms apart, so an id such as "e12" leaves here without
  // being parsed.
  if (arg.empty() || arg.front() != '[') return false;
  // With exceptions off, malformed text gives a discarded value instead of a throw, and is_array()
  // below is false for it.
  const TJsonArray ja = TJsonArray::parse(arg, nullptr, false);
  // The order matters: the elements are read only once there are two of them. "[1]" fails on its
  // size, while elements after the second are ignored.
  if (!ja.is_array() || ja.size() < 2 || !ja[0].is_number_integer() || !ja[1].is_array()) {
    return false;
  }
  try {
    data.FromJA(ja[1]);
  } catch (const std::exception&) {
    return false;
  }
  // Set last, so a false result leaves the caller's own starting type in place; IsShowing below
  // relies on that.
  type = static_cast<TMessengerMsgType>(ja[0].get<int>());
  return true;
}

TScreenBinding MessengerBinding() {
  TScreenBinding binding = ScreenBinding<TMsgForm>(
      [](const std::string& arg) {
        TMessengerMsgType type = TMessengerMsgType::mtNone;
        Items::TCPExpertData data;
        // A channel opens its own window, any other non-empty text is passed on as an expert id,
        // and an empty argument opens nothing.
        if (ReadMessengerChannel(arg, type, data)) {
          MsgFormCore().ShowForm(false, type, data);
        } else if (!arg.empty()) {
          MsgFormCore().ShowExpForm(arg);
        }
      },
      [](const TMsgForm& form) { return std::to_string(static_cast<int>(form.MessengerMsgType())); },
      [](const TMsgForm& form) { return form.ExpId(); });
  binding.IsShowing = [](const std::string& arg) {
    // Starts at mtExpert where the opener starts at mtNone: a plain "e12" is no channel, so the
    // question becomes expert type with ExpId "e12".
    TMessengerMsgType type = TMessengerMsgType::mtExpert;
    Items::TCPExpertData data;
    if (!ReadMessengerChannel(arg, type, data)) data.ExpId = arg;
    return MsgFormCore().IsFormShowing(false, type, data);
  };
  return binding;
}

// {"GroupName","Title","PushTime","BodyText"}; members of another kind read as empty or 0.
void OpenPushNotice(const std::string& arg) {
  const TJsonObject push = TJsonObject::parse(arg, nullptr, false);
  // Malformed text parses to a discarded value, which is no object either, so no window opens for
  // it.
  if (!push.is_object()) return;
  // Checks the kind before get, which would throw on a number or null; a notice lacking one text
  // still shows the others.
  const auto text = [&push](const char* name) {
    const auto it = push.find(name);
    return it != push.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const auto time = push.find("PushTime");
  // A time sent as text, such as "45000", is no number and becomes 0, which shows no date.
  const double pushTime = time != push.end() && time->is_number() ? time->get<double>() : 0;
  PushNoticeForm().ShowForm(text("GroupName"), text("Title"), pushTime, text("BodyText"));
}

// The empty second reader means this screen has no kind; its windows are told apart by expert id
// alone.
TScreenBinding LiveStreamBinding() {
  TScreenBinding binding = ScreenBinding<TLiveStreamForm>(
      [](const std::string& expId) {
        if (!expId.empty()) LiveStreamFormCore().ShowForm(expId);
      },
      {}, [](const TLiveStreamForm& form) { return form.ExpId(); });
  binding.IsShowing = [](const std::string& expId) {
    return LiveStreamFormCore().IsShowing(expId);
  };
  return binding;
}

}  // namespace

// The names bound here must be spelled as the WindowClass and Name texts of screen_table.cpp,
// since the string is the only link between an action or token and its opener.
void BindBuiltScreens() {
  TFormRegistry& registry = FormRegistry();
  registry.Bind("TMenusForm",
                ScreenBinding<TMenusForm>([](const std::string&) { MenusForm().ShowForm(); }));
  registry.Bind("TMsgForm", MessengerBinding());
  registry.Bind("TMyPageForm",
                ScreenBinding<TMyPageForm>([](const std::string&) { MyPageForm().ShowForm(); }));
  registry.Bind("TPushNoticeForm", ScreenBinding<TPushNoticeForm>(OpenPushNotice));
  registry.Bind("TPushListForm",
                ScreenBinding<TPushListForm>([](const std::string&) { PushListForm().ShowForm(); }));
  // A push toast is no screen of its own: it opens in the push stack.
  TScreenBinding pushToast;
  pushToast.Open = [](const std::string& arg) {
    TPushMsgInfo info;
    info.FromJson(arg);
    NotiPushStack().New(info);
  };
  // Says no to every widget, so no open window is taken for this screen.
  pushToast.IsInstance = [](const QWidget&) { return false; };
  registry.Bind("TNotiPushForm", std::move(pushToast));
  registry.Bind("TLiveStreamForm", LiveStreamBinding());
  registry.Bind("TChartForm", ScreenBinding<TChartForm>([](const std::string& stockCode) {
                  ChartCore().ShowForm(stockCode);
                }));
  // The order window's argument and token kind are its layout, "0" or "1".
  registry.Bind("TTavuTradingForm",
                ScreenBinding<TTavuTradingForm>(
                    [](const std::string& layout) {
                      // Only "1" gives the simple layout; "0", an empty text and anything else
                      // give the complex one.
                      ShowTavuTradingForm(layout == "1" ? TTavuTradingFormType::stSimple
                                                        : TTavuTradingFormType::stComplex);
                    },
                    [](const TTavuTradingForm& form) {
                      // The enum's number is the saved kind, so stComplex must stay 0 and stSimple
                      // 1 to reopen the same layout.
                      return std::to_string(static_cast<int>(form.TavuTradingFormType()));
                    }));
  BindPickListScreens(registry);
  registry.Bind("TWatchStocksForm", ScreenBinding<TWatchStocksForm>(
                                        [](const std::string&) { WatchStocksForm().ShowForm(); }));
  registry.Bind("TSearchStockKeywordForm",
                ScreenBinding<TSearchStockKeywordForm>(
                    [](const std::string&) { TSearchStockKeywordForm::ShowNewForm(); }));
  registry.Bind("TTreeMapChartsForm",
                ScreenBinding<TTreeMapChartsForm>(ShowTreeMapChartsForm,
                                                  [](const TTreeMapChartsForm& form) {
                                                    // Has to return the "A" or "B" that the table's
                                                    // actions and tokens pass in.
                                                    return form.Kind();
                                                  }));
  registry.Bind("TIndexMChartForm", ScreenBinding<TIndexMChartForm>([](const std::string&) {
                  IndexMChartForm().ShowForm();
                }));
  registry.Bind("TCompIndexChartForm2",
                ScreenBinding<TCompIndexChartForm2>(
                    [](const std::string& market) {
                      // "1" is KOSPI, "2" KOSDAQ; anything else opens nothing.
                      if (market == "1" || market == "2") {
                        // The test above guarantees exactly one character, so market[0] exists;
                        // '2' - '0' gives 2, which is cast to the market type.
                        CompIndexChartFormCore().ShowForm(
                            static_cast<Data::Types::TMarketType>(market[0] - '0'));
                      }
                    },
                    [](const TCompIndexChartForm2& form) {
                      return std::to_string(static_cast<int>(form.MarketType()));
                    }));
}
