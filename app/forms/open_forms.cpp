/*
 * Turns windows into short text tokens and tokens back into open screens. On saving, a window's
 * class picks a save rule, and the rule's prefix joins the kind read through the form's binding;
 * plain forms give their object name, messenger windows a kind or an id. On loading, each token is
 * matched against the rule table, and the row found names a screen to open or an action to
 * execute, at once or after a delay. Both directions must agree on spelling: a token written here
 * reopens its window only if a row of the table takes it.
 */
#include "app/forms/open_forms.h"

#include <QWidget>

#include <nlohmann/json.hpp>

#include <string_view>

#include "app/forms/form_registry.h"
#include "app/forms/main_action_list.h"
#include "app/forms/screen_table.h"
#include "app/forms/tavu_application.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace {

constexpr char kLogTag[] = "DEBUG";
constexpr char kOpenFormsKey[] = "OpenForms";
// The message kind of an expert's messenger window.
constexpr std::string_view kExpertMessengerKind = "1";
constexpr char kExpertMessengerPrefix[] = "MsgFormExp_";
constexpr char kMessengerPrefix[] = "MsgForm_";
// The default for a suffix that does not read as a number. It differs from the Number of any row
// except one with -1, so other numbered rows refuse such a token.
constexpr int kUnreadableNumber = -1;

void Log(std::string_view format, std::string_view value) {
  MyDebug().DebugOutput(format, {value}, false, true, kLogTag);
}

const TSaveRuleInfo* FindSaveRule(std::string_view windowClass) {
  for (const TSaveRuleInfo& rule : SaveRuleInfos()) {
    if (rule.WindowClass == windowClass) return &rule;
  }
  return nullptr;
}

// A binding may leave a reader unset. That reads as empty text here, because calling an empty
// std::function would throw.
std::string Read(const std::function<std::string(const QWidget&)>& reader, const QWidget& form) {
  return reader ? reader(form) : std::string();
}

// Rows alike in token and match are alternatives that differ in the suffix they take; ApplyToken
// tries them as one run.
bool SameRule(const TTokenRule& a, const TTokenRule& b) {
  return std::string_view(a.Token) == b.Token && a.Match == b.Match;
}

// Exact rows ignore letter case but prefix rows do not: the prefix "Abc_" refuses "abc_1".
bool Matches(const TTokenRule& rule, std::string_view token) {
  return rule.Match == TTokenMatch::tmExact ? platform::SameText(token, rule.Token)
                                            : token.starts_with(rule.Token);
}

// The text after the first "_"; empty without one.
std::string_view SuffixOf(std::string_view token) {
  const size_t at = token.find('_');
  return at == std::string_view::npos ? std::string_view() : token.substr(at + 1);
}

// The second of the "_"-separated parts; false when there are fewer than two.
bool SecondPartOf(std::string_view token, std::string_view& part) {
  const size_t first = token.find('_');
  if (first == std::string_view::npos) return false;
  const std::string_view rest = token.substr(first + 1);
  // Without another "_" the whole rest is kept, so "A_12" and "A_12_x" both give "12". "A_" gives
  // an empty part and still returns true.
  part = rest.substr(0, rest.find('_'));
  return true;
}

// Whether the row takes the token's suffix, and the argument of its target.
bool TakesSuffix(const TTokenRule& rule, std::string_view token, std::string& arg) {
  // The row's fixed argument stands unless the case is tsText. The two number cases use the suffix
  // only to choose the row and do not pass it on.
  arg = rule.Argument;
  switch (rule.Suffix) {
    case TTokenSuffix::tsNone:
      return true;
    case TTokenSuffix::tsText:
      arg = std::string(SuffixOf(token));
      return !arg.empty();
    case TTokenSuffix::tsNumber:
      // The whole suffix must read as the number: a row with Number 3 takes "A_3" but not "A_3_x",
      // which tsSecondPart would take.
      return platform::StrToIntDef(SuffixOf(token), kUnreadableNumber) == rule.Number;
    case TTokenSuffix::tsSecondPart: {
      std::string_view part;
      return SecondPartOf(token, part) &&
             platform::StrToIntDef(part, kUnreadableNumber) == rule.Number;
    }
  }
  return false;
}

void RunTarget(TTokenTarget target, const std::string& name, const std::string& arg) {
  switch (target) {
    case TTokenTarget::ttNothing:
      return;
    case TTokenTarget::ttScreen:
      if (!FormRegistry().Open(name, arg)) Log("LoadOpenedForms|not built=%s", name);
      return;
    case TTokenTarget::ttAction:
      if (!MainActionList().Execute(name)) Log("LoadOpenedForms|not built=%s", name);
      return;
  }
}

void ApplyRule(const TTokenRule& rule, const std::string& arg) {
  if (rule.Target == TTokenTarget::ttNothing) return;
  std::string name = rule.Name;
  if (rule.DelayMs > 0) {
    // The call runs after this function has returned, so the lambda holds its own copies of the
    // target, name and argument.
    AsyncCallEx(rule.DelayMs, [target = rule.Target, name, arg] { RunTarget(target, name, arg); });
    return;
  }
  // One screen that fails to open does not keep the others closed.
  platform::RunGuarded("LoadOpenedForms", [&] { RunTarget(rule.Target, name, arg); });
}

void ApplyToken(const std::string& token) {
  const std::span<const TTokenRule> rules = TokenRules();
  for (size_t i = 0; i < rules.size(); ++i) {
    if (!Matches(rules[i], token)) continue;
    // The first matching row decides which run is tried; a failed run ends the search, and later
    // rows are not looked at. Alternatives must therefore stand next to each other in the table,
    // and a longer prefix must come before a shorter one that it begins with.
    for (size_t j = i; j < rules.size() && SameRule(rules[j], rules[i]); ++j) {
      std::string arg;
      if (TakesSuffix(rules[j], token, arg)) {
        ApplyRule(rules[j], arg);
        return;
      }
    }
    Log("LoadOpenedForms|bad suffix=%s", token);
    return;
  }
  Log("LoadOpenedForms|ignored=%s", token);
}

}  // namespace

std::string OpenFormToken(const QWidget& form) {
  const TFormRegistry& registry = FormRegistry();
  const std::string windowClass = registry.WindowClassOf(form);
  const TSaveRuleInfo* rule = windowClass.empty() ? nullptr : FindSaveRule(windowClass);
  const TScreenBinding* binding = registry.Binding(windowClass);
  // A window needs both a save rule and a binding; with either missing it writes no token and is
  // not reopened.
  if (rule == nullptr || binding == nullptr) return {};
  switch (rule->Rule) {
    case TSaveRule::srName:
      return form.objectName().toStdString();
    case TSaveRule::srKind: {
      const std::string kind = Read(binding->Kind, form);
      return kind.empty() ? std::string() : rule->Prefix + kind;
    }
    case TSaveRule::srMessenger: {
      const std::string kind = Read(binding->Kind, form);
      // Kind "1" is saved by id, since the kind alone would not tell which expert it was: id "7"
      // gives "MsgFormExp_7", while kind "2" gives "MsgForm_2".
      if (kind == kExpertMessengerKind) {
        const std::string id = Read(binding->Id, form);
        return id.empty() ? std::string() : kExpertMessengerPrefix + id;
      }
      return kind.empty() ? std::string() : kMessengerPrefix + kind;
    }
  }
  return {};
}

std::vector<std::string> SaveOpenedForms() {
  std::vector<std::string> tokens;
  TJsonArray list = TJsonArray::array();
  for (QWidget* form : ScreenForms()) {
    if (!form->isVisible()) continue;
    std::string token = OpenFormToken(*form);
    if (token.empty()) continue;
    // The copy goes in first, because the next line moves the text out of token.
    list.push_back(token);
    tokens.push_back(std::move(token));
  }
  MyDebug().DebugOutput(TJsonUtil::ToText(list), false, true, kLogTag);
  // The list is replaced as a whole, also by an empty one, so windows closed since the last save
  // do not come back.
  TMySettings& settings = MySettings();
  *settings.OpenFormsJA() = std::move(list);
  settings.SaveToFile();
  return tokens;
}

void LoadOpenedForms() {
  const TJsonObject* settings = MySettings().JO();
  const auto it = settings->find(kOpenFormsKey);
  // No entry, or a null one, is the normal state before anything was saved and passes without a
  // log line.
  if (it == settings->end() || it->is_null()) return;
  if (!it->is_array()) {
    Log("LoadOpenedForms|%s is not an array", kOpenFormsKey);
    return;
  }
  // A copy: the screens that open may write the settings.
  const TJsonArray list = *it;
  for (const TJsonBaseObject& element : list) {
    if (!element.is_string()) {
      Log("LoadOpenedForms|not a text=%s", TJsonUtil::ToText(element));
      continue;
    }
    ApplyToken(element.get<std::string>());
  }
}

void ScheduleLoadOpenedForms() {
  AsyncCallEx(kLoadOpenedFormsDelayMs, [] { LoadOpenedForms(); });
}
