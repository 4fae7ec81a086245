// The password of "velmora-cli on" from the bytes of standard input (a pipe
// or a file): which encoding, where the first line ends, and what is
// refused. Window- and console-free, so that it is tested byte for byte.
#pragma once

#include "platform/Buffer.h"

#include <cstddef>
#include <string_view>

namespace cli {

enum class InputError {
  None,
  Empty,        // the input ended before any byte (or after a byte order mark alone)
  Nul,          // the first line holds a NUL character
  TooLong,      // the first line is longer than kMaxPasswordBytes
  Undecodable,  // not UTF-16, UTF-8 or the code page; or memory ran out
  ReadFailed,   // nothing could be read (a read error, Ctrl+C at the prompt)
};

// The longest first line taken, in bytes of the input, without the byte
// order mark and the line end. LSA and Windows take far shorter passwords.
constexpr std::size_t kMaxPasswordBytes = 4096;
// What a reader needs at most to decide: the line, a byte order mark, a
// UTF-16 CR LF, and one byte more to see that a line is too long.
constexpr std::size_t kMaxInputBytes = kMaxPasswordBytes + 3 + 4 + 1;

// Whether bytes already hold the whole first line (its line end is there),
// so that a reader can stop before the writer closes the pipe.
bool HoldsFirstLine(std::string_view bytes);

// The first line as UTF-16. Input starting with FF FE or FE FF is UTF-16
// (little- or big-endian); otherwise a UTF-8 byte order mark is dropped and
// the line is UTF-8 when Windows reads it as valid UTF-8, else in the
// console's input code page. The line ends at LF, CR LF or CR; nothing after
// it is looked at. A blank password is a line end alone. On any error the
// password is empty.
InputError DecodePasswordInput(std::string_view bytes, platform::Buffer<char16_t>* password);

// One read of standard input into data (at most size bytes): Data with the
// count read, which may be 0 (a writer's zero-length write on a pipe is no
// end), End at the end of a file or when the writer closed the pipe, or
// Failed.
enum class ReadResult { Data, End, Failed };
using ReadInput = ReadResult (*)(void* context, char* data, std::size_t size, std::size_t* got);

// Reads until the first line is in, the input ends, or more came than a
// password line may hold (kMaxInputBytes), then decodes it as
// DecodePasswordInput does. The bytes read are held in memory that is wiped
// before it goes back, and never on the stack, whose frames stay small.
// ReadFailed also when that memory is not there.
InputError ReadPasswordInput(ReadInput read, void* context, platform::Buffer<char16_t>* password);

}  // namespace cli
