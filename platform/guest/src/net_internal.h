#pragma once
// What the socket calls and the link probes share inside the network stand-in.

#include <cstdint>

namespace guest::net::internal {

// The address word of the selected network context (the process default when none is selected).
uint32_t SelectedWord();
// Probe result records: tracked when handed out, so a release frees only what was handed out.
void TrackRecord(uint32_t record);
// The probe service drops a context's listener when the context ends, and a lookup when its record
// is released (it never writes a released record).
void ForgetListener(uint32_t word);
void ForgetRecord(uint32_t record);

}  // namespace guest::net::internal
