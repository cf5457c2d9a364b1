// What kind of host the process runs on, and the atomic-fence switch.
//
// Host types: 0 not a hypervisor host, 1 "Fennaclot/ZUkernel", 2 "ZUkernel",
// 3 "Fennaclot/ZUkernel64", 4 "ZUkernel64", read once from the kernel's
// OS-type text and cached.  On another platform the answer is 0.
#pragma once

#include <cstdint>

int HostType_Get();
bool HostType_IsKernelFamily();
bool HostType_IsKernel();
bool HostType_Is64Bit();
bool HostType_IsMockup();

// Host type of an OS-type text (the pure part of HostType_Get).
int HostType_FromOsText(const char* text);

// Set to 1 when a load fence must follow each compare-and-swap (early
// processors of one vendor's family 0xF).  Both are read and written with
// atomic operations: threads may make their first atomic tables at once.
extern uint8_t AtomicUseFence;
extern uint8_t atomicFenceInitialized;
void AtomicFenceInit();

// The fence rule on CPUID values (the pure part of AtomicFenceInit).
bool AtomicFenceNeeded(const char vendor[12], uint32_t leaf1Eax);
