// crash.h: a crash of the program (a bad access, an abort) leaves what is needed to diagnose it.
// crash_posix.cpp: SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT write the stack to the application
//   log, then end the process by the same signal.
// crash_windows.cpp: an unhandled exception writes a minidump beside the application log, logs a
//   line with the stack, and stops through fatal.
#pragma once

// Installs the handlers for the whole process; guard calls it.
void catchCrashes();
