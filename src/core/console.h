// Console operations that every subsystem uses: whole texts, colour
// attributes, formatted lines built in text_buffer, and single keys.
#pragma once

enum ConsoleColour : int {
    colour_grey = 7,
    colour_dark_grey = 8,
    colour_bright_green = 10,
    colour_bright_red = 12,
    colour_yellow = 14,
    colour_bright_white = 15,  // the ordinary colour after every coloured text
};

void console_write(const char* text);
void console_colour(int attribute);

// Writes `text` in `attribute`, then returns to bright white.
void console_write_coloured(int attribute, const char* text);

// Formats into run_state.text_buffer (cut at its 1024 characters) and
// writes the result.
[[gnu::format(printf, 1, 2)]] void console_print(const char* format, ...);

// One key, no echo, no Enter: the byte, or -1 at end of input. The key is
// also kept as run_state.last_key.
int console_read_key();

// The key in upper case when it is a lower-case letter.
int upper_key(int key);
