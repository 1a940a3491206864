#pragma once
// The one table of the program's screens: every action of the main window (caption, hotkey and
// the screen it opens), how a showing window names itself in the settings' OpenForms, and how
// each OpenForms token reopens its screen. The screens' openers are bound apart
// (screen_bindings.h); an action or token whose screen is not bound does nothing. Plain data, no
// window; UI thread only.

#include <span>
#include <string_view>

// What triggering an action does.
enum class TActionExec {
  aeOpen,        // opens its window class with its argument
  aeMainWindow,  // runs the handler the main window gives it; its window class, when it has
                 // one, only says whether the action is enabled
};

struct TMainActionInfo {
  const char* Name;  // "acShowSPLogicForm", the action's objectName()
  const char* Caption;
  const char* Hotkey;       // portable key sequence text ("F1", "Ctrl+Shift+F7"); "" for none
  const char* WindowClass;  // the screen it opens; "" for the main window's own actions
  const char* Argument;     // handed to the screen's opener
  TActionExec Exec;
};

std::span<const TMainActionInfo> MainActionInfos();
const TMainActionInfo* FindMainActionInfo(std::string_view name);

// How a showing window of a screen names itself in OpenForms.
enum class TSaveRule {
  srName,       // its window name
  srKind,       // the prefix, then its kind
  srMessenger,  // kind 1 (expert): "MsgFormExp_" + its id when the id is not empty, else nothing;
                // any other kind: "MsgForm_" + the kind
};

struct TSaveRuleInfo {
  const char* WindowClass;
  TSaveRule Rule;
  const char* Prefix;
};

std::span<const TSaveRuleInfo> SaveRuleInfos();

enum class TTokenMatch {
  tmExact,   // the whole token, letter case ignored
  tmPrefix,  // the token's start, letter case kept
};

// What a rule reads after the first "_" of the token.
enum class TTokenSuffix {
  tsNone,
  tsText,        // a text that must not be empty; it is the screen's argument
  tsNumber,      // an integer (unreadable: -1) that must equal the row's Number
  tsSecondPart,  // the second of the "_"-separated parts as such an integer
};

enum class TTokenTarget { ttNothing, ttScreen, ttAction };

// Consecutive rows with the same Token and Match are one rule: the first rule whose token
// matches decides, and a suffix that none of its rows takes opens nothing.
struct TTokenRule {
  const char* Token;
  TTokenMatch Match;
  TTokenSuffix Suffix;
  int Number;
  TTokenTarget Target;
  const char* Name;      // window class or action
  const char* Argument;  // the screen's argument when the suffix is not it
  int DelayMs;           // counted from the reopening
};

// Screens that need their data first reopen this long after the others.
inline constexpr int kDelayedReopenMs = 10000;

std::span<const TTokenRule> TokenRules();

// Screens that only the main window's messages open, beside those of the actions, with the
// argument their openers get:
//   TPushNoticeForm  the push as a JSON object {"GroupName","Title","PushTime","BodyText"}
//                    (PushTime a day number)
//   TPushListForm    "" (the push history)
//   TChartForm       a stock code
//   TNotiPushForm    a TPushMsgInfo as JSON (a push toast)
// and with an expert id: TLiveStreamForm, TTopPicksForm, TStockCompForm ("" for none). TMsgForm
// takes an expert id (its expert window), or [MsgType, TCPExpertData array] as JSON for the
// window of that channel; its IsShowing takes the same JSON.
