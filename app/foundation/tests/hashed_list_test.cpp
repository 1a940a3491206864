/*
 * Exercises a list of shared items that is also a dictionary by a key taken from each item, and
 * checks that the two stay in step. Most tests work through a subclass that records its hooks in a
 * log, then compare the log, the list order and the dictionary with what the calls should have
 * left. Others cover handlers set from outside, walks over a snapshot and the JSON form. The log
 * keeps growing, so a test that looks at later steps empties it after its setup.
 */
#include "app/foundation/hashed_list.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct TTestItem {
  std::string Code;
  int Qty = 0;
};
TAVU_JSON_RECORD(TTestItem, Code, Qty)

using ItemPtr = std::shared_ptr<TTestItem>;

ItemPtr Item(std::string code, int qty = 0) {
  return std::make_shared<TTestItem>(TTestItem{std::move(code), qty});
}

// A list keyed by code whose hooks write into one log; its add hook also checks that the
// dictionary already holds the item.
class TTestItems : public THashedListEx<TTestItem> {
 public:
  std::vector<std::string> log;

 protected:
  std::string Key(const TTestItem& item) const override { return item.Code; }
  void DoAddItem(const ItemPtr& item, const std::string& key) override {
    // The item must be findable by its key before the hook runs, so that code in a hook may look
    // it up.
    EXPECT_EQ(Find(key), item);
    log.push_back("add " + key);
    THashedListEx::DoAddItem(item, key);
  }
  void DoDeleteItem(const ItemPtr& item, const std::string& key) override {
    // Deletion is the mirror case: the key has to be gone from the dictionary by now, while the
    // item itself is still passed in.
    EXPECT_FALSE(Exists(key));
    log.push_back("delete " + key);
    THashedListEx::DoDeleteItem(item, key);
  }
  void DoUpdatedItem(const ItemPtr& item, const std::string& key) override {
    log.push_back("update " + key);
    THashedListEx::DoUpdatedItem(item, key);
  }
  // The base versions are not called here, so the handlers for these two brackets are tested on
  // Plain, which leaves both hooks alone.
  void DoBeginUpdate() override { log.push_back("begin"); }
  void DoEndUpdate() override { log.push_back("end"); }
};

std::vector<std::string> Codes(const TTestItems& list) {
  std::vector<std::string> codes;
  for (const ItemPtr& item : list.List()) codes.push_back(item->Code);
  return codes;
}

TEST(HashedList, AddOfAKeyAlreadyHeldAnswersItsIndexAndTakesNothing) {
  TTestItems list;
  EXPECT_EQ(list.Add(Item("A", 1)), 0);
  EXPECT_EQ(list.Add(Item("B", 2)), 1);
  ItemPtr second = Item("A", 99);
  EXPECT_EQ(list.Add(second), 0);

  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Find("A")->Qty, 1);
  EXPECT_EQ(second.use_count(), 1);  // still the creator's alone
  EXPECT_EQ(list.log, (std::vector<std::string>{"add A", "add B"}));
  EXPECT_EQ(list.Add(nullptr), -1);
}

TEST(HashedList, ItemsOutsideTheListAreNothing) {
  TTestItems list;
  EXPECT_EQ(list.Items(0), nullptr);
  list.Add(Item("A"));
  list.Add(Item("B"));
  EXPECT_EQ(list.Items(-1), nullptr);
  EXPECT_EQ(list.Items(list.Count()), nullptr);
  EXPECT_EQ(list.Items(1)->Code, "B");
}

TEST(HashedList, ClearFiresOneDeleteHookPerItemAndReleasesThem) {
  TTestItems list;
  std::weak_ptr<TTestItem> watched;
  {
    // This scope ends the test's own reference to A and leaves the list as sole owner; otherwise
    // watched could not expire on Clear.
    ItemPtr a = Item("A");
    watched = a;
    list.Add(a);
  }
  list.Add(Item("B"));
  list.Add(Item("C"));
  list.log.clear();
  list.Clear();
  EXPECT_EQ(list.log, (std::vector<std::string>{"delete A", "delete B", "delete C"}));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.Dic().empty());
  EXPECT_TRUE(watched.expired());
}

TEST(HashedList, RemoveTakesOutTheVeryItemByItselfKeyOrIndex) {
  TTestItems list;
  ItemPtr a = Item("A"), b = Item("B"), c = Item("C"), d = Item("D");
  for (const ItemPtr& item : {a, b, c, d}) list.Add(item);
  list.log.clear();

  ItemPtr lookalike = Item("B");
  EXPECT_TRUE(list.Exists(lookalike));      // by key
  EXPECT_EQ(list.Remove(lookalike), -1);    // not this object
  EXPECT_EQ(list.Remove(b), 1);
  // C stood at index 2, but removing B moved it down, so the answer is again 1: the index held at
  // the time of removal.
  EXPECT_EQ(list.Remove(std::string("C")), 1);
  EXPECT_EQ(list.Remove(std::string("Z")), -1);
  // A and D are left, so 5 and -1 lie outside the list and do nothing, not even a log entry.
  // Delete(0) then takes out A.
  list.Delete(5);
  list.Delete(-1);
  list.Delete(0);

  EXPECT_EQ(Codes(list), std::vector<std::string>{"D"});
  EXPECT_EQ(list.Dic().size(), 1u);
  EXPECT_FALSE(list.Exists(std::string("A")));
  EXPECT_EQ(list.log, (std::vector<std::string>{"delete B", "delete C", "delete A"}));
}

TEST(HashedList, DisableEventSilencesAddAndDeleteHooksOnly) {
  TTestItems list;
  std::vector<std::string> notified;
  list.SetOnNotify([&](THashedListEx<TTestItem>*, const ItemPtr& item, TCollectionNotification action) {
    notified.push_back((action == TCollectionNotification::cnAdded ? "+" : "-") + item->Code);
  });
  // With events off, the notify handler still hears of the add and the removal, and the update and
  // bracket hooks still run; only "add A" and "delete A" go missing from the log.
  list.SetDisableEvent(true);
  ItemPtr a = Item("A");
  list.Add(a);
  list.Updated(a);
  list.Remove(a);
  list.BeginUpdate();
  list.EndUpdate();
  EXPECT_EQ(list.log, (std::vector<std::string>{"update A", "begin", "end"}));
  EXPECT_EQ(notified, (std::vector<std::string>{"+A", "-A"}));
  EXPECT_TRUE(list.Dic().empty());
}

TEST(HashedList, EventsOfTheBaseHooksReachTheirHandlers) {
  TTestItems list;
  std::vector<std::string> events;
  list.SetOnAddItem([&](const ItemPtr&, const std::string& key) { events.push_back("added " + key); });
  list.SetOnDeleteItem([&](const ItemPtr&, const std::string& key) { events.push_back("deleted " + key); });
  list.SetOnUpdatedItem([&](const ItemPtr&, const std::string& key) { events.push_back("updated " + key); });
  ItemPtr a = Item("A");
  list.Add(a);
  list.Updated(a);
  list.Clear();
  EXPECT_EQ(events, (std::vector<std::string>{"added A", "updated A", "deleted A"}));
}

TEST(HashedList, FindAnswersByKeyAndCallsItsIteratorEvenForNothing) {
  TTestItems list;
  ItemPtr a = Item("A", 3);
  list.Add(a);

  ItemPtr out;
  EXPECT_TRUE(list.Find("A", out));
  EXPECT_EQ(out, a);
  // out still holds a from the call above; a miss must overwrite it with null.
  EXPECT_FALSE(list.Find("Z", out));
  EXPECT_EQ(out, nullptr);

  std::vector<std::string> calls;
  auto iter = [&](const std::string& key, const ItemPtr& item) {
    calls.push_back(key + (item ? "=found" : "=none"));
  };
  EXPECT_EQ(list.Find("A", iter), a);
  EXPECT_EQ(list.Find("Z", iter), nullptr);
  // An empty iterator makes this overload answer null although A is held, and calls keeps its two
  // entries.
  EXPECT_EQ(list.Find("A", THashedListEx<TTestItem>::THashedListExFindIter{}), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"A=found", "Z=none"}));
}

TEST(HashedList, IterationWalksASnapshotTheIteratorMayChange) {
  TTestItems list;
  for (const char* code : {"A", "B", "C", "D"}) list.Add(Item(code));

  std::vector<std::string> seen;
  // Removing from inside the walk shrinks the list at once, yet count stays 4 and the indexes run
  // from 0 to 3, because both belong to the snapshot.
  list.Iterate([&](THashedListEx<TTestItem>* l, const ItemPtr& item, bool& stop, int count, int index) {
    seen.push_back(item->Code + std::to_string(index) + "/" + std::to_string(count));
    l->Remove(item);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"A0/4", "B1/4", "C2/4", "D3/4"}));
  EXPECT_EQ(list.Count(), 0);

  for (const char* code : {"A", "B", "C", "D"}) list.Add(Item(code));
  seen.clear();
  list.Iterate(
      [&](THashedListEx<TTestItem>*, const ItemPtr& item, bool& stop, int, int index) {
        seen.push_back(item->Code + std::to_string(index));
        // stop takes effect after the iterator returns: C is still recorded, B and A are not
        // reached. Going down, an item keeps its own index, hence D3 first.
        stop = item->Code == "C";
      },
      /*descending=*/true);
  EXPECT_EQ(seen, (std::vector<std::string>{"D3", "C2"}));
}

TEST(HashedList, IterateSortedOrdersTheSnapshotOnly) {
  TTestItems list;
  list.Add(Item("A", 2));
  list.Add(Item("B", 3));
  list.Add(Item("C", 1));
  list.Add(Item("D", 2));
  const auto byQty = [](const ItemPtr& a, const ItemPtr& b) { return a->Qty - b->Qty; };
  std::vector<std::string> seen;
  auto record = [&](THashedListEx<TTestItem>*, const ItemPtr& item, bool&, int, int) {
    seen.push_back(item->Code);
  };
  list.IterateSorted(byQty, record);
  EXPECT_EQ(seen, (std::vector<std::string>{"C", "A", "D", "B"}));
  seen.clear();
  // A and D tie at 2. Upwards they keep list order, A before D; downwards the result is the exact
  // reverse, so the tie turns round too.
  list.IterateSorted(byQty, record, /*descending=*/true);
  EXPECT_EQ(seen, (std::vector<std::string>{"B", "D", "A", "C"}));
  EXPECT_EQ(Codes(list), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST(HashedList, BracketsCallTheirHooksWithTheList) {
  THashedListEx<TTestItem>* seenSender = nullptr;
  struct Plain : THashedListEx<TTestItem> {
    std::string Key(const TTestItem& item) const override { return item.Code; }
  } list;
  int begins = 0, ends = 0;
  list.SetOnBeginUdate([&](THashedListEx<TTestItem>* sender) {
    seenSender = sender;
    ++begins;
  });
  list.SetOnEndUpdate([&](THashedListEx<TTestItem>*) { ++ends; });
  list.BeginUpdate();
  list.EndUpdate();
  EXPECT_EQ(seenSender, &list);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
}

TEST(HashedList, JsonFormIsAnArrayOfItemObjects) {
  TTestItems list;
  list.Add(Item("A", 1));
  list.Add(Item("B", 2));
  TJsonBaseObject jb;
  const std::string text = list.ToJson(&jb);
  EXPECT_EQ(text, R"([{"Code":"A","Qty":1},{"Code":"B","Qty":2}])");
  EXPECT_EQ(list.ToJson(), text);
  EXPECT_TRUE(jb.is_array());

  TTestItems copy;
  copy.Add(Item("B", 7));
  // Reading adds to what the list holds instead of replacing it: B keeps its place and Qty 7, and
  // A goes in behind it.
  copy.FromJson(&jb);
  EXPECT_EQ(Codes(copy), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(copy.Find("B")->Qty, 7);  // an item already held stays
  EXPECT_EQ(copy.Find("A")->Qty, 1);
}

TEST(HashedList, JsonThatDoesNotParseRaisesTheParsingError) {
  TTestItems list;
  try {
    list.FromJson(std::string_view("[{\"Code\":"));
    ADD_FAILURE() << "no exception";
  } catch (const EJsonError& e) {
    EXPECT_STREQ(e.what(), "Error parsing JSON string");
  }
  // Both texts are valid JSON of the wrong shape, an object in place of the array and a number
  // where Code is a string; each raises and leaves the list empty.
  EXPECT_THROW(list.FromJson(std::string_view(R"({"Code":"A"})")), EJsonError);
  EXPECT_THROW(list.FromJson(std::string_view(R"([{"Code":5}])")), EJsonError);
  EXPECT_EQ(list.Count(), 0);
  list.FromJson(static_cast<const TJsonBaseObject*>(nullptr));
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
