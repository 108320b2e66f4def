// The data-center client's state: what sDbcClient and the exported globals
// show to apps is backed by one object holding the running state, the
// publish lock, the arrivals in progress and the hand-over of answers to the
// callers waiting on the handler table's rows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "ttuapp/dbc.h"
#include "wire/drain.h"

namespace ttu::dbc {

constexpr int kTokenLen = 64;  // token characters compared and kept per row

struct ClientState {
  // 1 while connected and subscribed; mirrored into sDbcClient.nRunState.
  std::atomic<int> runState{0};
  // Bumped by every connection loss, so a loss while a fresh connection is
  // being set up is not hidden by the running state set afterwards.
  std::atomic<unsigned> losses{0};

  // Changes of the running state and exit requests are announced here: the
  // connection task and the SOE forwarding task sleep on it.
  std::mutex events;
  std::condition_variable changed;

  // Held around each use of the MQTT handle by a publisher or subscriber and
  // while the handle is taken away; never held while waiting for an answer,
  // so a notification can be published while an exchange waits under the
  // client lock.
  std::mutex publish;

  // Arrival callbacks being handled. The teardown closes it (later arrivals
  // are dropped unread) and waits until it is empty before disconnecting.
  wire::Drain arrivals;

  // The hand-over: one mutex guards every row's caller pointers and
  // expected token, so a waiter that sees its token also sees the record,
  // result and answered mark, and nothing writes into a caller's slot after
  // the caller has detached.
  std::mutex handover;
  std::condition_variable answered;
  char expected[DBC_HANDLER_ROWS][kTokenLen + 1] = {};

  // True while a task is ending; a new task starts only after that.
  std::mutex life;
  std::condition_variable taskEnded;
  bool ending = false;
  // The connection tasks started by DBC_mqtt_init and not yet seen ended by
  // DBC_disconnect_wait, oldest first. Guarded by life.
  std::vector<OslTaskEntry *> tasks;
};

// The process's one client state, never destroyed: the receive thread may
// still dispatch while the process exits.
ClientState &Client();

// The running state (1 while connected), safe from any thread.
inline int RunState() { return Client().runState.load(std::memory_order_acquire); }
void SetRunState(int state);

// Wakes the threads sleeping on the client's events (after the state they
// look at was changed).
void Announce();

}  // namespace ttu::dbc
