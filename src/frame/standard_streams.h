// Start-up guard for the three standard descriptors.
#pragma once

namespace kelbar {

// A closed standard descriptor would be handed to the next file opened, and console text or a
// report would then be written into that file. Each closed one gets /dev/null, opened read-only,
// so writes to it still fail and reads meet the end of input, as on the closed descriptor.
void guardStandardStreams();

}  // namespace kelbar
