#pragma once

// Makes an MP3 of the finished tape with the LAME encoder. Returns normally
// when the MP3 was made or when no encoder is installed (after a warning);
// every failure ends the run with error 22.
void export_mp3();
