#pragma once

#include <cstddef>

// Reading a file through a memory mapping trusts the file to keep its size: when
// another program truncates it, or its disk goes away, touching a page past the new
// end raises SIGBUS, which would end the whole program. A read done through
// ReadMappedGuarded instead comes back false and the program goes on.
//
// The first call installs one process-wide SIGBUS handler. It recovers only a fault
// inside the range that the faulting thread is reading through this function;
// every other SIGBUS goes to the handler that was there before (or ends the program
// as it would have without this one).

// Called with the guarded range; must not keep any object alive that needs
// destroying across the read: a fault leaves it without unwinding.
using TMappedReadFn = void (*)(const unsigned char* data, std::size_t length, void* context);

// Calls read(data, length, context) and returns true, or false when a page of
// [data, data + length) could not be read because its file lost it.
bool ReadMappedGuarded(const unsigned char* data, std::size_t length, TMappedReadFn read,
                       void* context);
