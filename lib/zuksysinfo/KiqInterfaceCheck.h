// The system-call interface check's memory of a passed check (private to the
// library; Kiq_CheckSyscallInterface is the check itself).
#pragma once

// Forgets a passed check.
void KiqInterface_Reset();
