#include "sfv/mappingguard.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdint>

namespace {

// What the faulting thread is reading, seen by the signal handler on that thread.
// A signal handler can reach nothing else: this is per thread, and only its own
// thread ever writes it.
struct TGuardedRead {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  sigjmp_buf* jump = nullptr;
};
thread_local TGuardedRead tGuardedRead;

// The handler that was installed before ours. Zero (the default action) until the
// installation has filled it in, which is also the right answer for a fault that
// comes in meanwhile.
struct sigaction& PreviousAction() {
  static struct sigaction previous {};
  return previous;
}

void PassOn(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = PreviousAction();
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  } else {
    // The default action, as if we had never been here: the pending signal ends
    // the program as soon as this handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
  }
}

void OnBusError(int signal, siginfo_t* info, void* context) {
  const TGuardedRead& guarded = tGuardedRead;
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  // si_code > 0: raised by the kernel for this thread's access, not sent by kill().
  if (info->si_code > 0 && guarded.jump != nullptr && address >= guarded.begin &&
      address < guarded.end) {
    siglongjmp(*guarded.jump, 1);
  }
  PassOn(signal, info, context);
}

void InstallOnce() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    // Not blocked while handled: a jump out of the handler then leaves the thread's
    // signal mask as it was, without the system call that saving it would cost on
    // every guarded read.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &PreviousAction()) == 0;
  }();
  (void)installed;  // fails only for an invalid signal number
}

}  // namespace

bool ReadMappedGuarded(const unsigned char* data, std::size_t length, TMappedReadFn read,
                       void* context) {
  InstallOnce();
  sigjmp_buf jump;
  if (sigsetjmp(jump, 0) != 0) {
    tGuardedRead.jump = nullptr;
    return false;
  }
  TGuardedRead& guarded = tGuardedRead;
  guarded.begin = reinterpret_cast<std::uintptr_t>(data);
  guarded.end = guarded.begin + length;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guarded.jump = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  read(data, length, context);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  guarded.jump = nullptr;
  return true;
}
