// Helpers for running the cartridge loaders (RomStub, RomPart1Stub,
// RomPart2Stub) in the emulated MSX: cartridge images made in the test,
// loader tape files patched the way the encoder patches them, and a
// readable transcript of what a loader did on the screen.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "loaders/loader_images.h"
#include "loaders/loader_patches.h"
#include "z80/msx_machine.h"

namespace cartridge_support {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t split_part1_size = 0x4000;  // the first 16 KB of a two-part image

// A cartridge image of `size` bytes: the header "AB" and INIT, then bytes
// that differ from their neighbours and do not repeat every 256 bytes, so a
// move that drops, doubles or shifts a byte shows in a comparison.
inline Bytes cartridge_image(std::size_t size, std::uint16_t init) {
    Bytes image(size);
    for (std::size_t i = 0; i < size; ++i) {
        image[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    }
    image[0] = 'A';
    image[1] = 'B';
    image[2] = static_cast<std::uint8_t>(init & 0xFF);
    image[3] = static_cast<std::uint8_t>(init >> 8);
    return image;
}

inline Bytes slice(const Bytes& bytes, std::size_t first, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                 bytes.begin() + static_cast<std::ptrdiff_t>(first + count));
}

inline std::uint16_t init_of(const Bytes& image) {
    return static_cast<std::uint16_t>(image[2] | (image[3] << 8));
}

// The data of one loader tape file as BLOAD puts it at 0x9000: a patched
// copy of the loader followed by its payload.
inline Bytes loader_file(const std::uint8_t* stub, std::size_t stub_length, const Bytes& payload,
                         std::uint16_t start_word, std::uint16_t end_word, std::uint16_t exec_word) {
    Bytes file(stub, stub + stub_length);
    patch_stub_header(file.data(), start_word, end_word, exec_word,
                      payload_checksum(payload.data(), payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

// One-part image: the origin is INIT with its low 12 bits cleared; the
// words are origin, origin + size and INIT.
inline Bytes rom_stub_file(const Bytes& image) {
    const std::uint16_t origin = static_cast<std::uint16_t>((image[3] & 0xF0) << 8);
    return loader_file(rom_stub_image, rom_stub_length, image, origin,
                       static_cast<std::uint16_t>(origin + image.size()), init_of(image));
}

// Two-part image: based at 0x0000 when INIT's high byte is below 0x40,
// else at 0x4000.
inline std::uint16_t split_base(const Bytes& image) { return image[3] < 0x40 ? 0x0000 : 0x4000; }

inline Bytes rom_part1_stub_file(const Bytes& image, const char* tape_name) {
    const std::uint16_t base = split_base(image);
    Bytes file = loader_file(rom_part1_stub_image, rom_part1_stub_length,
                             slice(image, 0, split_part1_size), base,
                             static_cast<std::uint16_t>(base + split_part1_size), init_of(image));
    patch_tape_name(file.data(), typing_stub_name_offset, tape_name);
    return file;
}

inline Bytes rom_part2_stub_file(const Bytes& image) {
    const std::uint16_t base = split_base(image);
    return loader_file(rom_part2_stub_image, rom_part2_stub_length,
                       slice(image, split_part1_size, image.size() - split_part1_size),
                       static_cast<std::uint16_t>(base + split_part1_size),
                       static_cast<std::uint16_t>(base + image.size()), init_of(image));
}

// The same file with one payload byte changed: its sum no longer matches.
inline Bytes with_payload_byte_changed(Bytes file, std::size_t stub_length, std::size_t payload_index) {
    file[stub_length + payload_index] ^= 0x01;
    return file;
}

// What a loader did through the BIOS, one line per call, in order:
//   INITXT, ERAFNK, DSPFNK, BEEP, KILBUF     the call
//   CHGCLR f/b/d                             with the colours in the work area
//   CLS                                      "CLS (no Z)" when the zero flag was clear
//   TEXT c,r "..."                           characters printed from column c of row r,
//                                            each followed by POSIT to the next column;
//                                            the run starts at a POSIT or, without one,
//                                            where the cursor stands (INITXT and CLS
//                                            leave it at 1,1, POSIT puts it, CHPUT
//                                            moves it one column on)
//   POSIT c,r / CHPUT 'x'                    any other cursor placing or printing
// A call made with interrupts disabled gets " (DI)": the BIOS screen
// routines need the interrupt.
inline std::string screen_transcript(const msx::MsxMachine& machine) {
    const auto& calls = machine.bios_calls();
    std::string out;
    auto line = [&out](const std::string& text, bool interrupts_enabled) {
        out += text;
        if (!interrupts_enabled) out += " (DI)";
        out += "\n";
    };
    int cursor_column = 0, cursor_row = 0;  // 0: not known
    std::size_t i = 0;
    while (i < calls.size()) {
        const msx::BiosCall& call = calls[i];
        const msx::Registers& r = call.registers;
        // A text run: from a POSIT c,r, or from the cursor, pairs of CHPUT
        // and POSIT to the next column of the same row.
        const bool posit_first = call.entry == msx::Bios::posit;
        if (posit_first || (call.entry == msx::Bios::chput && cursor_column != 0)) {
            const int first_column = posit_first ? r.h() : cursor_column;
            const int row = posit_first ? r.l() : cursor_row;
            std::string text;
            bool enabled = call.interrupts_enabled;
            std::size_t j = posit_first ? i + 1 : i;
            int column = first_column;
            while (j + 1 < calls.size() && calls[j].entry == msx::Bios::chput &&
                   calls[j + 1].entry == msx::Bios::posit && calls[j + 1].registers.l() == row &&
                   calls[j + 1].registers.h() == column + 1) {
                text += static_cast<char>(calls[j].registers.a());
                enabled = enabled && calls[j].interrupts_enabled && calls[j + 1].interrupts_enabled;
                column += 1;
                j += 2;
            }
            if (!text.empty()) {
                line("TEXT " + std::to_string(first_column) + "," + std::to_string(row) + " \"" + text + "\"",
                     enabled);
                cursor_column = column;
                cursor_row = row;
                i = j;  // past the POSIT that followed the last character
                continue;
            }
        }
        if (call.entry == msx::Bios::posit) {
            line("POSIT " + std::to_string(r.h()) + "," + std::to_string(r.l()), call.interrupts_enabled);
            cursor_column = r.h();
            cursor_row = r.l();
        } else if (call.entry == msx::Bios::chput) {
            line(std::string("CHPUT '") + static_cast<char>(r.a()) + "'", call.interrupts_enabled);
            if (cursor_column != 0) cursor_column += 1;
        } else if (call.entry == msx::Bios::chgclr) {
            line("CHGCLR " + std::to_string(call.forclr) + "/" + std::to_string(call.bakclr) + "/" +
                     std::to_string(call.bdrclr),
                 call.interrupts_enabled);
        } else if (call.entry == msx::Bios::cls) {
            line(r.zero_flag() ? "CLS" : "CLS (no Z)", call.interrupts_enabled);
            if (r.zero_flag()) {
                cursor_column = 1;
                cursor_row = 1;
            }
        } else {
            std::string name = msx::bios_name(call.entry);
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            line(name, call.interrupts_enabled);
            if (call.entry == msx::Bios::initxt) {
                cursor_column = 1;
                cursor_row = 1;
            }
        }
        ++i;
    }
    return out;
}

// The slot register writes, one per line: "primary F0" or "secondary A8",
// with " (EI)" when made with interrupts enabled.
inline std::string slot_write_transcript(const msx::MsxMachine& machine) {
    std::string out;
    char buffer[32];
    for (const msx::SlotRegisterWrite& write : machine.slot_register_writes()) {
        std::snprintf(buffer, sizeof buffer, "%s %02X%s\n", write.secondary ? "secondary" : "primary",
                      write.value, write.interrupts_enabled ? " (EI)" : "");
        out += buffer;
    }
    return out;
}

// Where the instructions that wrote the watched range ran: "copier" when
// all ran in the copier at 0xF560, "loader" when all ran in the loader at
// 0x9000, "none" without writes, "mixed" otherwise.
inline std::string writer_of_watched_range(const msx::MsxMachine& machine, std::size_t loader_length) {
    bool any = false, all_copier = true, all_loader = true;
    for (const msx::MemoryAccess& access : machine.accesses()) {
        if (!access.write) continue;
        any = true;
        const bool in_copier = access.pc >= msx::copier_address && access.pc < msx::copier_address + 0x100;
        const bool in_loader = access.pc >= msx::bload_address && access.pc < msx::bload_address + loader_length;
        all_copier = all_copier && in_copier;
        all_loader = all_loader && in_loader;
    }
    if (!any) return "none";
    if (all_copier) return "copier";
    if (all_loader) return "loader";
    return "mixed";
}

// Whether every write to the watched range reached the RAM sub-slot of
// slot 3 with interrupts disabled.
inline bool watched_writes_reached_ram_with_interrupts_disabled(const msx::MsxMachine& machine) {
    for (const msx::MemoryAccess& access : machine.accesses()) {
        if (!access.write) continue;
        if (access.slot != 3 || access.subslot != machine.ram_subslot() || access.interrupts_enabled) {
            return false;
        }
    }
    return true;
}

}  // namespace cartridge_support
