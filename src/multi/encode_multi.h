#pragma once

// Puts up to 15 files of the file list onto one tape. `argument_count` is
// the entry point's own count, program and key included.
void encode_multi(int argument_count);
