/*
 * Checks how window bounds, control sizes and list sort state are written to JSON and read back,
 * and where a window goes when its stored bounds are of no use. Bounds travel as the text
 * "left,top,right,bottom". The fakes hold plain fields and record what is set on them, so no real
 * window or screen is needed. LoadFormSizePos allows a margin around the desktop, whereas
 * SetFormSizePos does not, which is why similar texts have different outcomes in their tables.
 */
#include "app/foundation/form_size_pos.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// One 1920 x 1080 monitor unless a test says otherwise.
class FakeForm : public TFormSizePosForm {
 public:
  std::string Name() const override { return "TOrderForm"; }
  TRect BoundsRect() const override { return bounds; }
  void SetBounds(int left, int top, int width, int height) override {
    // The call passes a size, but the field holds edges, so the expected values in the tests are
    // right and bottom, not width and height.
    bounds = {left, top, left + width, top + height};
  }
  TPosition Position() const override { return position; }
  // Records each call, since setting the rule the form already has would not show in position
  // alone.
  void SetPosition(TPosition p) override {
    position = p;
    positions.push_back(p);
  }
  TRect DesktopRect() const override { return desktop; }
  TRect MonitorRect() const override { return monitor; }
  bool ApplicationHasActiveForm() const override { return active_form; }
  // Only counts; bounds stay as they were, so tests can still see that nothing else moved the
  // form.
  void PlaceByDefault() override { ++default_placements; }

  TRect bounds{100, 100, 500, 400};  // 400 x 300
  int default_placements = 0;
  TPosition position = TPosition::poScreenCenter;
  std::vector<TPosition> positions;  // every rule set
  TRect desktop{0, 0, 1920, 1080};
  TRect monitor{0, 0, 1920, 1080};
  bool active_form = true;
};

// Starts at 200 x 120, the values the tests expect when nothing is loaded.
class FakeControl : public TFormSizePosControl {
 public:
  explicit FakeControl(std::string name) : name_(std::move(name)) {}
  std::string Name() const override { return name_; }
  int Width() const override { return width; }
  int Height() const override { return height; }
  void SetWidth(int w) override { width = w; }
  void SetHeight(int h) override { height = h; }
  int width = 200, height = 120;

 private:
  std::string name_;
};

class FakeList : public TFormSizePosList {
 public:
  std::string Name() const override { return "vstJango"; }
  int SortColumn() const override { return column; }
  int SortDirection() const override { return direction; }
  void SetSortColumn(int c) override { column = c; }
  void SetSortDirection(int d) override { direction = d; }
  int column = 3, direction = 1;
};

TEST(FormSizePos, BoundsTextRoundTripsAndFallsBackPerNumber) {
  const TRect current{100, 100, 500, 400};
  struct Case {
    const char* text;
    TRect expected;
  };
  // Each number falls back by itself. An unreadable left or top keeps the current one; an
  // unreadable right or bottom is the new left or top plus the current size. "10,20" gives 10 +
  // 400 = 410 and 20 + 300 = 320, and in "10,x,110,y" the top stays 100 and the bottom 400.
  // Numbers after the fourth are ignored.
  const Case kCases[] = {
      {"10,20,110,220", {10, 20, 110, 220}},
      {" 10 , 20 ,\t110 , 220 ", {10, 20, 110, 220}},
      {"-5,-7,395,293", {-5, -7, 395, 293}},
      {"10,20", {10, 20, 410, 320}},  // moved, same size
      {"10,x,110,y", {10, 100, 110, 400}},
      {"", current},
      {"a,b,c,d", current},
      {"10,20,110,220,999", {10, 20, 110, 220}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TFormSizePos::ReadBoundsText(c.text, current), c.expected);
  }
  EXPECT_EQ(TFormSizePos::BoundsText({-5, 10, 795, 610}), "-5,10,795,610");
  FakeForm form;
  EXPECT_EQ(TFormSizePos::GetFormSizePosText(&form), "100,100,500,400");
  EXPECT_EQ(TFormSizePos::GetFormSizePosText(nullptr), "");
}

TEST(FormSizePos, SaveStoresTheBoundsTextUnderTheName) {
  FakeForm form;
  TJsonObject forms = TJsonObject::object();
  EXPECT_TRUE(TFormSizePos::SaveFormSizePos(&form, "TOrderForm", &forms));
  EXPECT_EQ(forms["TOrderForm"], "100,100,500,400");
  // A null form, an empty name and a null object each refuse the save.
  EXPECT_FALSE(TFormSizePos::SaveFormSizePos(nullptr, "TOrderForm", &forms));
  EXPECT_FALSE(TFormSizePos::SaveFormSizePos(&form, "", &forms));
  EXPECT_FALSE(TFormSizePos::SaveFormSizePos(&form, "TOrderForm", nullptr));
}

TEST(FormSizePos, LoadRestoresBoundsWithinTheDesktopAndItsMargin) {
  struct Case {
    const char* stored;
    bool applied;
    TRect bounds;  // afterwards
  };
  // The margin is 10 pixels on every side, so the top left corner must lie from -10 up to, but not
  // including, 1930 across and 1090 down. The size is kept while an overhanging window is pulled
  // back: 1929 to 2729 is 800 wide and ends 799 too far right, which gives 1130 to 1930.
  const Case kCases[] = {
      {"200,150,1000,750", true, {200, 150, 1000, 750}},
      {"-5,100,795,700", true, {-5, 100, 795, 700}},          // 5 pixels left of the desktop
      {"-10,-10,790,590", true, {-10, -10, 790, 590}},
      {"-11,100,789,700", false, {100, 100, 500, 400}},       // beyond the margin
      {"1929,100,2729,700", true, {1130, 100, 1930, 700}},    // pulled back within the margin
      {"1930,100,2730,700", false, {100, 100, 500, 400}},     // the right edge is outside
      {"2200,100,3000,700", false, {100, 100, 500, 400}},     // a monitor no longer attached
      {"100,1090,900,1690", false, {100, 100, 500, 400}},
      {"300,300,300,700", false, {100, 100, 500, 400}},       // no width
      {"300,300,700,250", false, {100, 100, 500, 400}},       // negative height
      {"10,20", true, {10, 20, 410, 320}},                    // two numbers: moved only
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored);
    FakeForm form;
    const TJsonObject forms = {{"TOrderForm", c.stored}};
    EXPECT_EQ(TFormSizePos::LoadFormSizePos(&form, "TOrderForm", &forms, false, false), c.applied);
    EXPECT_EQ(form.bounds, c.bounds);
    // Applied bounds must not be overridden by the placement rule; refused ones get it back.
    const TPosition expected = c.applied ? TPosition::poDesigned : TPosition::poScreenCenter;
    // Comparing the whole list also proves that the rule was set exactly once.
    EXPECT_EQ(form.positions, std::vector<TPosition>{expected});
  }
}

// Numbers at the ends of the int range are no positions: read with a range check, never
// subtracted into an overflow, and a window larger than the desktop is cut to fit on it.
TEST(FormSizePos, ExtremeBoundsAreReadWithARangeCheckAndFittedOntoTheDesktop) {
  struct Case {
    const char* stored;
    bool applied;
    TRect bounds;
  };
  // An end-of-range number counts as unreadable and falls back as in ReadBoundsText, so the first
  // row gives 5 + 400 = 405. In the fifth row left and top fall back to 100 while right and bottom
  // are a valid 0; the width is -100 and the text is refused. The row with 1000000 is cut to the
  // desktop plus its margin, 1940 x 1100. The last keeps its 400 x 300 and moves until it ends at
  // 1930 and 1090.
  const Case kCases[] = {
      {"5,5,-2147483648,-2147483648", true, {5, 5, 405, 305}},  // the size stays the form's
      {"0,0,2147483647,2147483647", true, {0, 0, 400, 300}},
      {"5,5,2147483647,2147483647", true, {5, 5, 405, 305}},
      {"-2147483648,-2147483648,2147483647,2147483647", true, {100, 100, 500, 400}},
      {"-2147483648,-2147483648,0,0", false, {100, 100, 500, 400}},
      {"2147483647,2147483647,-2147483648,-2147483648", true, {100, 100, 500, 400}},
      {"100,100,1000000,1000000", true, {-10, -10, 1930, 1090}},  // cut to the desktop
      {"1900,1000,2300,1300", true, {1530, 790, 1930, 1090}},    // moved back onto it
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored);
    FakeForm form;
    const TJsonObject forms = {{"TOrderForm", c.stored}};
    EXPECT_EQ(TFormSizePos::LoadFormSizePos(&form, "TOrderForm", &forms, false, false), c.applied);
    EXPECT_EQ(form.bounds, c.bounds);
  }
  // Width and Height stop at the ends of the int range: the true differences, INT_MIN - 5 and
  // INT_MAX - INT_MIN, do not fit into an int.
  EXPECT_EQ((TRect{5, 5, INT_MIN, INT_MIN}).Width(), INT_MIN);
  EXPECT_EQ((TRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}).Height(), INT_MAX);

  FakeForm form;
  // The same oversized text as in the table, but without the margin the result is the bare
  // desktop.
  EXPECT_TRUE(TFormSizePos::SetFormSizePos(&form, "100,100,1000000,1000000", false));
  EXPECT_EQ(form.bounds, (TRect{0, 0, 1920, 1080}));
  // Only the position: moved back onto the desktop when the window fits there, never resized.
  form.bounds = {0, 0, 400, 300};
  // At 1800,1000 the 400 x 300 window would end at 2200,1300, so it moves back to 1920 - 400 =
  // 1520 and 1080 - 300 = 780.
  EXPECT_TRUE(TFormSizePos::SetFormSizePos(&form, "1800,1000", true));
  EXPECT_EQ(form.bounds, (TRect{1520, 780, 1920, 1080}));
  // Too large to fit anywhere; with the size fixed, the position is taken as given.
  form.bounds = {0, 0, 5000, 3000};
  EXPECT_TRUE(TFormSizePos::SetFormSizePos(&form, "10,20", true));
  EXPECT_EQ(form.bounds, (TRect{10, 20, 5010, 3020}));
}

// A window without bounds of its own, or with bounds off every screen, opens where new windows
// open, unless a centring rule places it or it is showing already.
TEST(FormSizePos, WindowsWithoutUsableBoundsArePlacedByDefault) {
  // "TOrderForm" lies off the 1920 x 1080 desktop and "Placed" lies on it; "Missing" in the table
  // has no entry at all.
  const TJsonObject forms = {{"TOrderForm", "5000,5000,5400,5300"}, {"Placed", "10,10,410,310"}};
  struct Case {
    const char* name;
    TPosition rule;
    bool showing;
    int placements;
  };
  const Case kCases[] = {
      {"Missing", TPosition::poDesigned, false, 1},
      {"TOrderForm", TPosition::poDesigned, false, 1},
      {"TOrderForm", TPosition::poDefaultPosOnly, false, 1},
      {"Missing", TPosition::poDefault, false, 1},
      {"Placed", TPosition::poDesigned, false, 0},
      {"Missing", TPosition::poDesigned, true, 0},
      {"Missing", TPosition::poScreenCenter, false, 0},
      {"TOrderForm", TPosition::poMainFormCenter, false, 0},
  };
  // Whether the application has an active form must make no difference to the default placement,
  // so every row runs both ways.
  for (const bool active : {true, false}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (active ? " active" : ""));
      FakeForm form;
      form.active_form = active;
      form.position = c.rule;
      TFormSizePos::LoadFormSizePos(&form, c.name, &forms, false, c.showing);
      EXPECT_EQ(form.default_placements, c.placements);
    }
  }
}

TEST(FormSizePos, NewWindowsCascadeWithinTheirAreaAndPassOverTakenCorners) {
  // The area does not start at 0,0, so a result that forgot to add the area's own top would be
  // noticed.
  const TRect area{0, 37, 1600, 900};  // below a 37-pixel bar
  constexpr int kStep = TFormSizePos::kCascadeStep;
  const TRect first = TFormSizePos::NewWindowBounds(area, 600, 400, nullptr, {});
  EXPECT_EQ(first, (TRect{0, 37, 600, 437}));
  const TRect second = TFormSizePos::NewWindowBounds(area, 600, 400, &first, {});
  EXPECT_EQ(second, (TRect{kStep, 37 + kStep, 600 + kStep, 437 + kStep}));
  // A corner another window holds is passed over.
  const TRect third = TFormSizePos::NewWindowBounds(area, 600, 400, &first, {second});
  EXPECT_EQ(third, (TRect{2 * kStep, 37 + 2 * kStep, 600 + 2 * kStep, 437 + 2 * kStep}));
  // One that would leave the area starts again at its corner.
  const TRect low{900, 480, 1500, 880};
  // low ends 20 pixels above the bottom of the area, so one more step down would cross it.
  EXPECT_EQ(TFormSizePos::NewWindowBounds(area, 600, 400, &low, {}), first);
  // Larger than the area: cut to it.
  EXPECT_EQ(TFormSizePos::NewWindowBounds(area, 5000, 5000, &first, {}), area);
  // Every corner taken still gives a place inside the area.
  std::vector<TRect> all;
  // Only the corners of taken windows matter, hence the zero right and bottom edges. A hundred of
  // them block the whole diagonal of the cascade.
  for (int i = 0; i < 100; ++i) all.push_back({i * kStep, 37 + i * kStep, 0, 0});
  const TRect crowded = TFormSizePos::NewWindowBounds(area, 600, 400, nullptr, all);
  // FitInto returns a rectangle unchanged when it already lies inside. Which place is chosen is
  // left open here.
  EXPECT_EQ(TFormSizePos::FitInto(crowded, area), crowded);
}

TEST(FormSizePos, LoadWithPosOnlyKeepsTheSizeAndAShowingFormItsRule) {
  FakeForm form;
  const TJsonObject forms = {{"TOrderForm", "10,20,810,620"}};
  // Position only, on a form that is showing: the stored 800 x 600 is ignored, so the right edge
  // is 10 + 400 = 410, and no placement rule is set.
  EXPECT_TRUE(TFormSizePos::LoadFormSizePos(&form, "TOrderForm", &forms, true, true));
  EXPECT_EQ(form.bounds, (TRect{10, 20, 410, 320}));
  EXPECT_TRUE(form.positions.empty());
}

TEST(FormSizePos, LoadWithoutAnEntryReappliesThePlacementRule) {
  const TJsonObject forms = {{"Other", "1,2,3,4"}};
  struct Case {
    const char* name;
    const TJsonObject* jo;
    bool activeForm, showing, result;
    size_t ruleSets;
  };
  // Without an entry the answer follows the active form: true with one, false without. Showing
  // holds back the rule only when there is an active form; in the third row the form is showing
  // and still has its rule set once.
  const Case kCases[] = {
      {"active form", &forms, true, false, true, 1},
      {"active form, showing", &forms, true, true, true, 0},
      {"no active form", &forms, false, true, false, 1},
      {"no object", nullptr, false, false, false, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeForm form;
    form.active_form = c.activeForm;
    EXPECT_EQ(TFormSizePos::LoadFormSizePos(&form, "TOrderForm", c.jo, false, c.showing), c.result);
    EXPECT_EQ(form.positions.size(), c.ruleSets);
    // The rule put back is the one the form already had, so only the count above can tell that it
    // was set.
    EXPECT_EQ(form.position, TPosition::poScreenCenter);
    EXPECT_EQ(form.bounds, (TRect{100, 100, 500, 400}));
  }
}

TEST(FormSizePos, SetFormSizePosDemandsMoreThanFiftyPixelsOnTheDesktop) {
  struct Case {
    const char* text;
    bool applied;
    TRect bounds;
  };
  // The limit is exclusive: 151 - 100 = 51 passes, while 150 - 100 = 50 is refused. A refused text
  // leaves the size alone and centres the form, at (1920 - 400) / 2 = 760 and (1080 - 300) / 2 =
  // 390. The answer is then false even though the form has moved.
  const Case kCases[] = {
      {"100,100,151,200", true, {100, 100, 151, 200}},
      {"100,100,150,300", false, {760, 390, 1160, 690}},  // 50 wide: centred instead
      {"100,100,300,150", false, {760, 390, 1160, 690}},
      {"-5,100,795,700", false, {760, 390, 1160, 690}},   // no margin here
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    FakeForm form;
    EXPECT_EQ(TFormSizePos::SetFormSizePos(&form, c.text, false), c.applied);
    EXPECT_EQ(form.bounds, c.bounds);
  }
  FakeForm form;
  EXPECT_TRUE(TFormSizePos::SetFormSizePos(&form, "10,20,810,620", true));
  EXPECT_EQ(form.bounds, (TRect{10, 20, 410, 320}));
}

TEST(FormSizePos, CentreIsOnTheFormsOwnMonitorWhenTheFormFits) {
  FakeForm form;
  form.desktop = {0, 0, 3840, 1080};
  form.monitor = {1920, 0, 3840, 1080};
  TFormSizePos::SetFormCenter(&form);
  // Centred on the second monitor, not on the whole desktop: 1920 + (1920 - 400) / 2 = 2680.
  EXPECT_EQ(form.bounds, (TRect{2680, 390, 3080, 690}));

  FakeForm big;
  // A width equal to the monitor's already counts as not fitting. Centring would have moved the
  // top to (1080 - 900) / 2 = 90, so a top of 0 shows that the form was left alone.
  big.bounds = {0, 0, 1920, 900};  // as wide as the monitor
  TFormSizePos::SetFormCenter(&big);
  EXPECT_EQ(big.bounds, (TRect{0, 0, 1920, 900}));
}

TEST(FormSizePos, ControlSizesAreKeptUnderTheirKeys) {
  FakeForm form;
  FakeControl panel("pnlTop");
  TJsonObject controls = TJsonObject::object();
  // Keys are the form's name, "_" and the control's name; a width adds "_width", a height adds
  // nothing. A null form drops the prefix, and a key passed in replaces both names but keeps the
  // width suffix.
  TFormSizePos::SaveControlHeight(&form, &panel, &controls);
  TFormSizePos::SaveControlWidth(&form, &panel, &controls);
  TFormSizePos::SaveControlHeight(nullptr, &panel, &controls);
  TFormSizePos::SaveControlWidth(&form, &panel, &controls, "OrderTop");
  EXPECT_EQ(controls, (TJsonObject{{"TOrderForm_pnlTop", 120},
                                   {"TOrderForm_pnlTop_width", 200},
                                   {"pnlTop", 120},
                                   {"OrderTop_width", 200}}));

  FakeControl restored("pnlTop");
  // Set to 1 so that a loaded value cannot be mistaken for the fake's own 200 x 120.
  restored.width = restored.height = 1;
  controls["TOrderForm_pnlTop"] = "140";  // a number written as text still reads
  TFormSizePos::LoadControlHeight(&form, &restored, &controls);
  TFormSizePos::LoadControlWidth(&form, &restored, &controls);
  EXPECT_EQ(restored.height, 140);
  EXPECT_EQ(restored.width, 200);

  FakeControl untouched("pnlOther");
  // No usable value in any form: text that is not a number, no width entry, a null object and a
  // null control. Each call must leave the sizes untouched.
  controls["TOrderForm_pnlOther"] = "tall";
  TFormSizePos::LoadControlHeight(&form, &untouched, &controls);
  TFormSizePos::LoadControlWidth(&form, &untouched, &controls);
  TFormSizePos::LoadControlWidth(&form, &untouched, nullptr);
  TFormSizePos::LoadControlWidth(&form, nullptr, &controls);
  EXPECT_EQ(untouched.height, 120);
  EXPECT_EQ(untouched.width, 200);
}

TEST(FormSizePos, ListSortStateUsesSortColumnAndDirectionKeys) {
  FakeForm form;
  FakeList list;
  TJsonObject controls = TJsonObject::object();
  TFormSizePos::SaveVST(&form, &list, &controls);
  EXPECT_EQ(controls, (TJsonObject{{"TOrderForm_vstJango_SC", 3}, {"TOrderForm_vstJango_SD", 1}}));

  struct Case {
    TJsonObject stored;
    int column, direction;
  };
  // A stored value that is not a number becomes -1 for the column and 0 for the direction, while a
  // missing key changes nothing. The two keys are read independently, so a direction loads without
  // a column.
  const Case kCases[] = {
      {{{"TOrderForm_vstJango_SC", 5}, {"TOrderForm_vstJango_SD", 0}}, 5, 0},
      {{{"TOrderForm_vstJango_SC", "x"}, {"TOrderForm_vstJango_SD", "y"}}, -1, 0},
      {{{"TOrderForm_vstJango_SD", 0}}, 9, 0},  // no column stored: left as it is
      {TJsonObject::object(), 9, 9},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored.dump());
    FakeList restored;
    // 9 appears in no stored entry, so a 9 afterwards means that the field was not written.
    restored.column = restored.direction = 9;
    TFormSizePos::LoadVST(&form, &restored, &c.stored);
    EXPECT_EQ(restored.column, c.column);
    EXPECT_EQ(restored.direction, c.direction);
  }
}

}  // namespace
