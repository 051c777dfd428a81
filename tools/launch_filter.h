// launch's system-call filters (seccomp), Linux only.
//
// Two filters, each checking the architecture first:
//
// The trace filter, on the command and everything it starts (the wrapper
// too): it stops for the tracer the calls launch watches (mmap and mremap,
// to see an allocation fail; munmap and brk, to read the huge pages before
// memory goes back).  Any other call, and any call of a foreign ABI, passes
// without a stop.
//
// The refusal filter, on the judged program alone: it refuses what crosses
// runs or reaches the kernel's state that runs share (isolate's list and
// more, in refusals() of launch_filter.cpp):
//   keys            keyctl, add_key, request_key (the user's keyrings and
//                   key quota are the kernel's, not a namespace's)
//   sockets         socket and socketpair of any family but AF_UNIX
//                   (AF_VSOCK is not namespaced; the rest reach nothing a
//                   solution uses, in a network namespace of its own)
//   locks, leases   flock; fcntl F_GETLK, F_SETLK, F_SETLKW, F_OFD_GETLK,
//                   F_OFD_SETLK, F_OFD_SETLKW, F_SETLEASE, F_NOTIFY: an
//                   inode every run sees read-only (/usr/bin/true) carries
//                   them from one run to another
//   watches         inotify_init, inotify_init1, fanotify_init: events on
//                   the same shared inodes
//   io_uring        io_uring_setup, io_uring_enter, io_uring_register (its
//                   IORING_OP_SOCKET makes sockets past the socket rule)
//   the kernel's    bpf, perf_event_open, userfaultfd, syslog (the kernel's
//                   log: one run's faults are written there for another)
//   other tasks     ptrace, process_vm_readv, process_vm_writev
//   foreign ABIs    every call of another architecture (i386 through
//                   int 0x80, or a 32-bit program) and every x32 call
//                   (__X32_SYSCALL_BIT), none of which the rules above see
// An argument is compared as the kernel reads it: fcntl's command and
// socket's family are 32-bit, so only the low half of the register counts
// (a high bit set does not slip a lock past the rule).
//
// A refused call fails with EPERM.  Where the supervisor can make a call
// fail on its own (x86-64), the filter stops it for the tracer, which fails
// it and learns its name (refuse()); elsewhere the filter fails it at once,
// unnamed.  Calls that pass never stop.
#pragma once

#if defined(__linux__)

#include <cstdint>
#include <string>
#include <vector>

#include <linux/filter.h>
#include <sys/types.h>

namespace launch_filter {

// What a stop of the trace filter is, in its return data.
constexpr std::uint16_t allocation_call = 1;
constexpr std::uint16_t release_call = 2;

// Whether this architecture has a refusal filter at all.
bool can_refuse();

// Whether the tracer can fail and name a refused call (else the filter
// fails it alone).
bool can_name();

// The trace filter: mmap and mremap when `memory`, munmap and brk when
// `huge`.
std::vector<sock_filter> trace_filter(bool memory, bool huge);

// The refusal filter; `named`: refused calls stop for the tracer (only
// where can_name()), which must then call refuse() on each.
std::vector<sock_filter> refusal_filter(bool named);

// Whether a seccomp stop with return data `data` is a refused call.
bool is_refusal(unsigned long data);

// At a refused call's seccomp stop of task `tid`: makes the call fail with
// EPERM without running it, and returns its name, one word ("flock",
// "socket(AF_VSOCK)", "fcntl(F_SETLK)", "i386:5", "x32:39").  Should the
// task's registers not take the change, the task is killed instead: the call
// never runs.
std::string refuse(pid_t tid, unsigned long data);

}  // namespace launch_filter

#endif
