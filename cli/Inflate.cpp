#include "Inflate.h"

#include <cstdint>

namespace cli {

namespace {

constexpr int kMaxBits = 15;
constexpr int kLiteralCodes = 288;
constexpr int kDistanceCodes = 30;

// A canonical code: how many codes of each length, and the symbols in code
// order. Decoding walks the lengths, which is slow and small; a few thousand
// symbols are all there is to decode.
struct Code {
  std::uint16_t counts[kMaxBits + 1];
  std::uint16_t symbols[kLiteralCodes];
};

class Bits {
 public:
  Bits(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  // Reading past the end yields zero bits and marks the input as cut short.
  std::uint32_t Take(int count) {
    while (held_ < count) {
      std::uint32_t byte = 0;
      if (at_ < size_) {
        byte = data_[at_++];
      } else {
        past_end_ = true;
      }
      buffer_ |= byte << held_;
      held_ += 8;
    }
    const std::uint32_t value = buffer_ & ((1u << count) - 1);
    buffer_ >>= count;
    held_ -= count;
    return value;
  }

  // Stored blocks start at a byte: the bits left of the current one go.
  void Align() {
    buffer_ = 0;
    held_ = 0;
  }
  bool TakeByte(unsigned char* byte) {
    if (at_ >= size_) return false;
    *byte = data_[at_++];
    return true;
  }
  bool past_end() const { return past_end_; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  std::uint32_t buffer_ = 0;
  int held_ = 0;
  bool past_end_ = false;
};

// False for an over-subscribed code; an incomplete one decodes until it
// meets a code it lacks.
bool Build(const std::uint8_t* lengths, int count, Code* code) {
  *code = {};
  for (int s = 0; s < count; ++s) ++code->counts[lengths[s]];
  code->counts[0] = 0;
  int left = 1;
  std::uint16_t offsets[kMaxBits + 1] = {};
  for (int bits = 1; bits <= kMaxBits; ++bits) {
    left = left * 2 - code->counts[bits];
    if (left < 0) return false;
    if (bits < kMaxBits) {
      offsets[bits + 1] = static_cast<std::uint16_t>(offsets[bits] + code->counts[bits]);
    }
  }
  for (int s = 0; s < count; ++s) {
    if (lengths[s] != 0) code->symbols[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
  }
  return true;
}

// The next symbol, or -1 for a code the table does not have.
int Decode(Bits* bits, const Code& code) {
  int value = 0;
  int first = 0;
  int index = 0;
  for (int length = 1; length <= kMaxBits; ++length) {
    value |= static_cast<int>(bits->Take(1));
    const int count = code.counts[length];
    if (value - first < count) return code.symbols[index + value - first];
    index += count;
    first = (first + count) * 2;
    value *= 2;
  }
  return -1;
}

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[kDistanceCodes] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[kDistanceCodes] = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class Output {
 public:
  Output(char* data, std::size_t size) : data_(data), size_(size) {}
  bool Put(char c) {
    if (at_ >= size_) return false;
    data_[at_++] = c;
    return true;
  }
  bool Copy(std::size_t distance, std::size_t length) {
    if (distance == 0 || distance > at_ || length > size_ - at_) return false;
    for (; length > 0; --length, ++at_) data_[at_] = data_[at_ - distance];
    return true;
  }
  bool full() const { return at_ == size_; }

 private:
  char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

bool Stored(Bits* bits, Output* out) {
  bits->Align();
  unsigned char header[4];
  for (unsigned char& byte : header) {
    if (!bits->TakeByte(&byte)) return false;
  }
  const unsigned length = header[0] | (header[1] << 8U);
  const unsigned complement = header[2] | (header[3] << 8U);
  if ((length ^ 0xFFFFU) != complement) return false;
  for (unsigned i = 0; i < length; ++i) {
    unsigned char byte = 0;
    if (!bits->TakeByte(&byte) || !out->Put(static_cast<char>(byte))) return false;
  }
  return true;
}

bool Codes(Bits* bits, const Code& literals, const Code& distances, Output* out) {
  for (;;) {
    const int symbol = Decode(bits, literals);
    if (bits->past_end() || symbol < 0) return false;
    if (symbol < 256) {
      if (!out->Put(static_cast<char>(symbol))) return false;
      continue;
    }
    if (symbol == 256) return true;
    const int lengthCode = symbol - 257;
    if (lengthCode >= 29) return false;
    const std::size_t length = kLengthBase[lengthCode] + bits->Take(kLengthExtra[lengthCode]);
    const int distanceCode = Decode(bits, distances);
    if (distanceCode < 0 || distanceCode >= kDistanceCodes) return false;
    const std::size_t distance =
        kDistanceBase[distanceCode] + bits->Take(kDistanceExtra[distanceCode]);
    if (bits->past_end() || !out->Copy(distance, length)) return false;
  }
}

bool Fixed(Bits* bits, Output* out) {
  std::uint8_t lengths[kLiteralCodes];
  for (int s = 0; s < kLiteralCodes; ++s) {
    lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  }
  Code literals;
  Code distances;
  Build(lengths, kLiteralCodes, &literals);
  for (int s = 0; s < kDistanceCodes; ++s) lengths[s] = 5;
  Build(lengths, kDistanceCodes, &distances);
  return Codes(bits, literals, distances, out);
}

bool Dynamic(Bits* bits, Output* out) {
  constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
  const int literalCount = static_cast<int>(bits->Take(5)) + 257;
  const int distanceCount = static_cast<int>(bits->Take(5)) + 1;
  const int lengthCount = static_cast<int>(bits->Take(4)) + 4;
  if (literalCount > 286 || distanceCount > kDistanceCodes) return false;

  std::uint8_t lengths[kLiteralCodes + kDistanceCodes] = {};
  for (int i = 0; i < lengthCount; ++i) {
    lengths[kOrder[i]] = static_cast<std::uint8_t>(bits->Take(3));
  }
  Code lengthCode;
  if (!Build(lengths, 19, &lengthCode)) return false;

  const int total = literalCount + distanceCount;
  for (int at = 0; at < total;) {
    const int symbol = Decode(bits, lengthCode);
    if (symbol < 0 || bits->past_end()) return false;
    if (symbol < 16) {
      lengths[at++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    int times = 0;
    if (symbol == 16) {
      if (at == 0) return false;
      repeated = lengths[at - 1];
      times = 3 + static_cast<int>(bits->Take(2));
    } else if (symbol == 17) {
      times = 3 + static_cast<int>(bits->Take(3));
    } else {
      times = 11 + static_cast<int>(bits->Take(7));
    }
    if (times > total - at) return false;
    while (times-- > 0) lengths[at++] = repeated;
  }
  // A block that cannot end is not deflate.
  if (lengths[256] == 0) return false;
  Code literals;
  Code distances;
  if (!Build(lengths, literalCount, &literals) ||
      !Build(lengths + literalCount, distanceCount, &distances)) {
    return false;
  }
  return Codes(bits, literals, distances, out);
}

}  // namespace

bool Inflate(const unsigned char* in, std::size_t inSize, char* out, std::size_t outSize) {
  Bits bits(in, inSize);
  Output output(out, outSize);
  for (bool last = false; !last;) {
    last = bits.Take(1) != 0;
    const std::uint32_t type = bits.Take(2);
    const bool ok = type == 0   ? Stored(&bits, &output)
                    : type == 1 ? Fixed(&bits, &output)
                    : type == 2 ? Dynamic(&bits, &output)
                                : false;
    if (!ok || bits.past_end()) return false;
  }
  return output.full();
}

}  // namespace cli
