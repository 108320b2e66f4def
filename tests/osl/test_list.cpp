// The intrusive counted list: walking, adding, inserting, taking and
// deleting, checked through both link directions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ttuapp/osl.h"

namespace {

// The list links nodes that live inside their items and does no allocation for them. These items
// are fixture members, so the list must not release them.
struct Item {
  TListNode link;  // first, so an Item* is a TListNode*
  char name;
};

// Gives the address of the embedded link. Forward and Backward cast it back to an Item, which
// holds only while link is at offset 0.
TListNode *N(Item &item) { return &item.link; }

// Names read forwards from head, and backwards from the last node.
std::string Forward(TList *list) {
  std::string s;
  for (TListNode *n = lstFirst(list); n != nullptr; n = lstNext(n)) {
    s += reinterpret_cast<Item *>(n)->name;
  }
  return s;
}

std::string Backward(TList *list) {
  std::string s;
  // Follows the previous links alone, so a wrong back link shows here even when the forward walk
  // is right.
  for (TListNode *n = lstLast(list); n != nullptr; n = lstPrevious(n)) {
    s += reinterpret_cast<Item *>(n)->name;
  }
  return s;
}

class ListTest : public testing::Test {
 protected:
  void SetUp() override { lstInit(&list); }

  // Checks order in both directions and the count.
  void ExpectList(const std::string &names) {
    EXPECT_EQ(Forward(&list), names);
    EXPECT_EQ(Backward(&list), std::string(names.rbegin(), names.rend()));
    EXPECT_EQ(lstCount(&list), static_cast<int>(names.size()));
  }

  // Expects an empty header. The nodes may carry links from earlier use, as adding them sets the
  // links anew.
  void AddAll() {
    lstAdd(&list, N(a));
    lstAdd(&list, N(b));
    lstAdd(&list, N(c));
  }

  TList list{};
  // All links start as null. d stays out of AddAll and serves as the stranger or the newcomer.
  Item a{{nullptr, nullptr}, 'A'}, b{{nullptr, nullptr}, 'B'}, c{{nullptr, nullptr}, 'C'},
      d{{nullptr, nullptr}, 'D'};
};

}  // namespace

TEST_F(ListTest, EmptyListHasNothingToGive) {
  EXPECT_EQ(lstFirst(&list), nullptr);
  EXPECT_EQ(lstLast(&list), nullptr);
  EXPECT_EQ(lstGet(&list), nullptr);
  EXPECT_EQ(lstNth(&list, 0), nullptr);
  EXPECT_EQ(lstCount(&list), 0);
  EXPECT_EQ(lstFind(&list, N(a)), 0);
  // Deleting a node that is not in the list gives 0, and the count must stay 0 and not drop to -1.
  EXPECT_EQ(lstDelete(&list, N(a)), 0);
  EXPECT_EQ(lstCount(&list), 0);
}

TEST_F(ListTest, NullArgumentsOfTheNullSafeOperations) {
  EXPECT_EQ(lstCount(nullptr), 0);
  EXPECT_EQ(lstNext(nullptr), nullptr);
  EXPECT_EQ(lstPrevious(nullptr), nullptr);
  // With no node to start from the result is null, whatever the number of steps.
  EXPECT_EQ(lstNStep(nullptr, 2), nullptr);
}

TEST_F(ListTest, AddAppendsInOrder) {
  AddAll();
  ExpectList("ABC");
  EXPECT_EQ(lstFirst(&list), N(a));
  EXPECT_EQ(lstLast(&list), N(c));
  EXPECT_EQ(lstPrevious(N(a)), nullptr);
  EXPECT_EQ(lstNext(N(c)), nullptr);
  EXPECT_EQ(list.tail, N(c));
}

TEST_F(ListTest, NthAndNStepCountFromTheGivenNode) {
  AddAll();
  struct Case {
    int index;
    TListNode *fromHead;
    TListNode *fromB;
  };
  // A negative index acts like 0 and returns the start itself. From B, one step gives C and two
  // run off the end, so the result is null.
  const Case cases[] = {{-1, N(a), N(b)}, {0, N(a), N(b)}, {1, N(b), N(c)},
                        {2, N(c), nullptr}, {3, nullptr, nullptr}, {100, nullptr, nullptr}};
  for (const Case &c : cases) {
    EXPECT_EQ(lstNth(&list, c.index), c.fromHead) << c.index;
    EXPECT_EQ(lstNStep(N(b), c.index), c.fromB) << c.index;
  }
}

TEST_F(ListTest, FindComparesAddresses) {
  AddAll();
  // The copy also has B's links, so a search that compared contents or neighbours would wrongly
  // report it as found.
  Item twin = b;  // same contents and links, other address
  EXPECT_EQ(lstFind(&list, N(b)), 1);
  EXPECT_EQ(lstFind(&list, N(twin)), 0);
  EXPECT_EQ(lstFind(&list, N(d)), 0);
}

TEST_F(ListTest, DeleteUnlinksOnlyNodesOfTheList) {
  AddAll();
  EXPECT_EQ(lstDelete(&list, N(b)), 1);
  ExpectList("AC");
  EXPECT_EQ(lstNext(N(a)), N(c));
  EXPECT_EQ(lstPrevious(N(c)), N(a));
  EXPECT_EQ(lstNext(N(b)), N(c));  // the removed node keeps its links

  // B still points at its former neighbours, so lstDelete has to check membership first. Unlinking
  // by the node's own links would take the count from 2 to 1.
  EXPECT_EQ(lstDelete(&list, N(b)), 0);  // not there any more
  EXPECT_EQ(lstDelete(&list, N(d)), 0);  // never was
  ExpectList("AC");

  EXPECT_EQ(lstDelete(&list, N(a)), 1);  // the head
  EXPECT_EQ(lstFirst(&list), N(c));
  ExpectList("C");

  EXPECT_EQ(lstDelete(&list, N(c)), 1);  // the only node
  ExpectList("");
  // Both ends have to be cleared, or a later lstAdd would append behind a node that is no longer
  // listed.
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
}

TEST_F(ListTest, DeleteOfTheLastNodeMovesTheTail) {
  AddAll();
  EXPECT_EQ(lstDelete(&list, N(c)), 1);
  ExpectList("AB");
  EXPECT_EQ(list.tail, N(b));
  // Adding after the tail was removed shows that the new node is linked behind B and not behind
  // the deleted C.
  lstAdd(&list, N(d));
  ExpectList("ABD");
}

TEST_F(ListTest, InsertPutsTheNodeAfterItsPredecessor) {
  struct Case {
    const char *name;
    Item *after;  // null: at the front
    const char *expected;
    Item *tail;
  };
  const Case cases[] = {{"front", nullptr, "DABC", &c},
                        {"middle", &a, "ADBC", &c},
                        {"end", &c, "ABCD", &d}};
  for (const Case &k : cases) {
    // The same four nodes serve every case. Resetting the header and adding A, B and C again drops
    // d and the links of the case before.
    lstInit(&list);
    AddAll();
    // A null predecessor means the front. Inserting behind C must also move the tail to d, which
    // the last case checks.
    lstInsert(&list, k.after ? N(*k.after) : nullptr, N(d));
    ExpectList(k.expected);
    EXPECT_EQ(list.tail, N(*k.tail)) << k.name;
  }
}

TEST_F(ListTest, InsertIntoAnEmptyListSetsHeadAndTail) {
  lstInsert(&list, nullptr, N(a));
  ExpectList("A");
  EXPECT_EQ(list.head, N(a));
  EXPECT_EQ(list.tail, N(a));
  EXPECT_EQ(lstPrevious(N(a)), nullptr);
  EXPECT_EQ(lstNext(N(a)), nullptr);
}

TEST_F(ListTest, GetTakesNodesFromTheFront) {
  AddAll();
  EXPECT_EQ(lstGet(&list), N(a));
  ExpectList("BC");
  // The new head's back link has to be cleared, or the backward walk would go on to the taken A.
  EXPECT_EQ(lstPrevious(N(b)), nullptr);
  EXPECT_EQ(lstGet(&list), N(b));
  EXPECT_EQ(list.tail, N(c));
  EXPECT_EQ(lstGet(&list), N(c));  // the last one empties the list
  ExpectList("");
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(lstGet(&list), nullptr);
}

TEST_F(ListTest, TakenNodesCanBeListedAgain) {
  AddAll();
  TListNode *first = lstGet(&list);
  // A node being listed again may still point at its old successor. lstAdd has to end it with a
  // null next link, or the walk B, C, A would lead back to B.
  lstAdd(&list, first);
  ExpectList("BCA");
  lstDelete(&list, N(c));
  // With C taken out the list is "BA", and the insert at the front makes it "CBA".
  lstInsert(&list, nullptr, N(c));
  ExpectList("CBA");
}

// lstFree resets only the header. Releasing the nodes stays with their owner, who can still follow
// their links.
TEST_F(ListTest, FreeEmptiesTheHeaderButLeavesTheNodesLinked) {
  AddAll();
  lstFree(&list);
  EXPECT_EQ(lstCount(&list), 0);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(lstNext(N(a)), N(b));
  EXPECT_EQ(lstNext(N(b)), N(c));
  EXPECT_EQ(lstPrevious(N(c)), N(b));
}
