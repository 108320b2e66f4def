// The intrusive, counted doubly linked list (lst*). Callers own the header
// and the nodes and do their own locking; nothing here allocates. tail is
// kept current although no operation reads it (lstLast walks from head).
#include "ttuapp/osl.h"

extern "C" {

void lstInit(TList *list) {
  list->head = nullptr;
  list->tail = nullptr;
  list->count = 0;
}

// Empties the header only; the nodes keep their links.
void lstFree(TList *list) { lstInit(list); }

TListNode *lstFirst(TList *list) { return list->head; }

TListNode *lstLast(TList *list) {
  TListNode *node = list->head;
  while (node != nullptr && node->next != nullptr) node = node->next;
  return node;
}

TListNode *lstNext(TListNode *node) { return node == nullptr ? nullptr : node->next; }

TListNode *lstPrevious(TListNode *node) { return node == nullptr ? nullptr : node->previous; }

TListNode *lstNStep(TListNode *node, int steps) {
  while (steps-- > 0 && node != nullptr) node = node->next;
  return node;
}

TListNode *lstNth(TList *list, int index) { return lstNStep(list->head, index); }

int lstCount(TList *list) { return list == nullptr ? 0 : list->count; }

int lstFind(TList *list, TListNode *node) {
  for (TListNode *n = list->head; n != nullptr; n = n->next) {
    if (n == node) return 1;
  }
  return 0;
}

void lstAdd(TList *list, TListNode *node) {
  TListNode *last = lstLast(list);
  if (last != nullptr) {
    last->next = node;
  } else {
    list->head = node;
  }
  node->previous = last;
  node->next = nullptr;
  list->tail = node;
  ++list->count;
}

void lstInsert(TList *list, TListNode *previous, TListNode *node) {
  TListNode **link = previous != nullptr ? &previous->next : &list->head;
  TListNode *follower = *link;
  *link = node;
  if (follower != nullptr) {
    follower->previous = node;
  } else {
    list->tail = node;
  }
  node->next = follower;
  node->previous = previous;
  ++list->count;
}

// The taken node keeps its own links.
TListNode *lstGet(TList *list) {
  TListNode *node = list->head;
  if (node == nullptr) return nullptr;
  list->head = node->next;
  if (list->head != nullptr) {
    list->head->previous = nullptr;
  } else {
    list->tail = nullptr;
  }
  --list->count;
  return node;
}

// Unlinks a node that is in the list; the node keeps its own links.
int lstDelete(TList *list, TListNode *node) {
  if (!lstFind(list, node)) return 0;
  if (node->previous != nullptr || node->next != nullptr) {
    if (node->previous != nullptr) node->previous->next = node->next;
    if (node->next != nullptr) {
      node->next->previous = node->previous;
    } else {
      list->tail = node->previous;
    }
    if (list->head == node) list->head = node->next;
    --list->count;
  } else {
    list->count = 0;
    list->head = nullptr;
    list->tail = nullptr;
  }
  return 1;
}

}  // extern "C"
