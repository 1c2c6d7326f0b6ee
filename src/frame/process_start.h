// What a program sets up about its process before anything else.
#pragma once

namespace kelbar {

// For kelbar: a closed standard stream never leads into a file; a closed pipe or a file size
// limit surfaces as a failed write with a report, not as a silent death; an interrupt removes the
// output the run created.
void prepareConversionProcess();

// For kelbar-inspect and kelbar-batch: their reports reach standard output and standard error byte
// for byte.
void prepareInspectionProcess();

// The end that an exit through the C runtime gives on its own, for a program that ends the process
// without it (kelbar-batch): on Windows, a console window the program has alone is held open until
// a key is pressed. Done once, however often it is called; nothing elsewhere.
void holdLoneWindowOpen();

}  // namespace kelbar
