// OslSem: one handle that is either a plain mutex (kind 0) or a counting
// semaphore (kind 2). The library's own locks are counting semaphores
// created with a count of 1. Handles of any other kind are ignored.
#include <cerrno>
#include <new>

#include "ttuapp/osl.h"

namespace {

OslSem *NewSem(int32_t kind, unsigned int count) {
  OslSem *s = new (std::nothrow) OslSem{};  // zero-filled
  if (s == nullptr) return nullptr;
  s->kind = kind;
  if (kind == OSL_SEM_KIND_MUTEX) {
    pthread_mutex_init(&s->mutex, nullptr);
  } else {
    sem_init(&s->sem, 0, count);
  }
  return s;
}

// sem_wait that is not cut short by a signal.
void WaitSem(sem_t *sem) {
  while (sem_wait(sem) != 0 && errno == EINTR) {
  }
}

}  // namespace

extern "C" {

OslSem *Osl_SemBCreate(int initialCount) {
  return NewSem(OSL_SEM_KIND_COUNTING, initialCount < 0 ? 0u : static_cast<unsigned int>(initialCount));
}

OslSem *Osl_SemCCreate(int /*options*/) { return NewSem(OSL_SEM_KIND_COUNTING, 0); }

OslSem *Osl_SemMCreate(void) { return NewSem(OSL_SEM_KIND_MUTEX, 0); }

int Osl_SemLock(OslSem *sem) {
  if (sem == nullptr) return 0;
  if (sem->kind == OSL_SEM_KIND_MUTEX) {
    pthread_mutex_lock(&sem->mutex);
  } else if (sem->kind == OSL_SEM_KIND_COUNTING) {
    WaitSem(&sem->sem);
  }
  return 0;
}

// Time-out -1 blocks; anything else is a single non-blocking attempt. The
// result is 0 either way.
int Osl_SemTryLock(OslSem *sem, int timeout) {
  if (sem == nullptr) return 0;
  if (timeout == -1) return Osl_SemLock(sem);
  if (sem->kind == OSL_SEM_KIND_MUTEX) {
    pthread_mutex_trylock(&sem->mutex);
  } else if (sem->kind == OSL_SEM_KIND_COUNTING) {
    while (sem_trywait(&sem->sem) != 0 && errno == EINTR) {
    }
  }
  return 0;
}

int Osl_SemUnlock(OslSem *sem) {
  if (sem == nullptr) return 0;
  if (sem->kind == OSL_SEM_KIND_MUTEX) {
    pthread_mutex_unlock(&sem->mutex);
  } else if (sem->kind == OSL_SEM_KIND_COUNTING) {
    sem_post(&sem->sem);
  }
  return 0;
}

int Osl_SemDestroy(OslSem *sem) {
  if (sem == nullptr) return 0;
  if (sem->kind == OSL_SEM_KIND_MUTEX) {
    pthread_mutex_destroy(&sem->mutex);
  } else if (sem->kind == OSL_SEM_KIND_COUNTING) {
    sem_destroy(&sem->sem);
  } else {
    return 0;  // not a handle this layer made
  }
  delete sem;
  return 0;
}

}  // extern "C"
