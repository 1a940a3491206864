#pragma once
// The pick-list screens as data: who each is (caption, window name and size key, client size and
// width cap, group) and how the shared frame behaves for it (count timer, connection rule, end of
// the rotation, search scope, re-sort on a top-bar click, status bar). The frame reads these; the
// screens themselves add only their lists and actions. Plain data.

#include <string>
#include <string_view>
#include <vector>

#include "app/forms/screens/chart_rotation.h"

// Group A screens derive from the screen base; group B screens are plain windows with a smaller
// interval maximum, the message's own connection value and a connection notice at every show.
enum class TPickListGroup { pgA, pgB };

enum class TConnectionRule {
  crA,  // reads the data websocket's state at every connection message
  crB,  // takes the connection message's value
  crC,  // the screen base's status text on connection and MQTT messages
};

enum class TSearchScope {
  ssAllLists,    // the text filters every list of the screen
  ssActiveList,  // only the active tab's list; a tab gets the text when it becomes active
};

struct TPickListMember {
  static constexpr int kNoWidthCap = 0;
  static constexpr int kOwnWidthCap = -1;  // the window's own width at creation
  static constexpr int kNoResort = -1;

  const char* WindowClass;  // "TVPLogicForm"
  const char* Caption;      // the design caption
  TPickListGroup Group;
  const char* FormName;       // window name and OpenForms token
  const char* SizeKeySuffix;  // appended to the name for the bounds key
  int ClientWidth;
  int ClientHeight;
  int MaxWidth;
  bool CountLabelVisible;
  int CountTimerMs;
  TConnectionRule Rule;
  TRotationEnd RotationEnd;
  bool TabChangeStopsRotation;
  int ResortList;  // the list a click on the top bar re-sorts, or kNoResort
  TSearchScope Search;
  std::vector<int> StatusPanels;  // panel widths; empty: one simple text line
  const char* StatusNote;         // the fixed text of the second panel, or null

  int MaxIntervalSec() const { return Group == TPickListGroup::pgB ? 100 : 1800; }
  // The key of the window's bounds in the settings' "Forms" section.
  std::string SizeKey() const { return std::string(FormName) + SizeKeySuffix; }
};

// The row of a window class; null for a class that is no pick-list screen.
const TPickListMember* FindPickListMember(std::string_view windowClass);
// Every row, in the table's order.
const std::vector<TPickListMember>& PickListMembers();
