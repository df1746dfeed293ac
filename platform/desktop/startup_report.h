// The start-up report: on request, one line on standard error once the interface has been
// painted in the window, so a benchmark can time start-up from outside.
//
// Once the first load has finished, a script in a world of its own (the page's scripts cannot
// reach it) waits for #root to hold an element and then for two animation frames, the second
// coming after the frame that painted it. Nothing from the page steers the shell: at worst a
// page makes the line come early.
#pragma once

#include <optional>
#include <string_view>

namespace tessaline {

// True when the environment asks for the report (TESSALINE_REPORT_STARTUP=1).
bool startup_report_requested();

// Milliseconds between the process's creation, as the kernel records it (before the loader
// maps any library), and boot_ms, a CLOCK_BOOTTIME reading; stat is the text of
// /proc/<pid>/stat. Nothing when stat cannot be read. Precision: one clock tick (10 ms).
std::optional<long long> process_age_ms(std::string_view stat, long long boot_ms);

// Prints "tessaline: interface shown after N ms" (N: this process's age).
void report_interface_shown();

}  // namespace tessaline
