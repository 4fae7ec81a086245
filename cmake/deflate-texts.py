#!/usr/bin/env python3
"""Gathers velmora-cli's own texts from its sources into one deflated block.

    deflate-texts.py OUT_DIR SOURCE...

Every group of adjacent u8"..." literals in the sources is one text. Each is
named in the code by CLI_TEXT(...) (cli/Texts.h), which turns the literal into
its FNV-1a hash at compile time; this script writes

  StoredTexts.h    the sorted hashes and each one's text, so that the
                   compiler finds a text's index (a text missing here fails
                   the build there);
  StoredTexts.inc  the texts, deflated (RFC 1951), with where each one ends
                   once inflated;
  StoredTextsPlain.inc  the same texts in the clear, for the tests only.

The deflate encoder is this file's own, so that one commit gives the same
bytes with any Python and any zlib. zlib only checks its output.
"""
import heapq
import os
import re
import sys
import zlib

LITERAL = re.compile(r'u8"((?:[^"\\\n]|\\.)*)"')
# Literals separated by nothing but white space are one text.
GROUP = re.compile(r'u8"(?:[^"\\\n]|\\.)*"(?:\s*u8"(?:[^"\\\n]|\\.)*")*')
ESCAPES = {'\\': '\\', '"': '"', "'": "'", 'n': '\n', 't': '\t'}


def fail(message):
    print(f"deflate-texts: {message}", file=sys.stderr)
    sys.exit(1)


def unescape(body, where):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == '\\':
            e = body[i + 1]
            if e not in ESCAPES:
                fail(f"{where}: escape \\{e} is not one this script reads as the compiler does")
            out.append(ESCAPES[e])
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out).encode('utf-8')


def gather(paths):
    """The texts in the order they first appear, the English (ASCII) ones first:
    deflate finds more to repeat among texts of one language."""
    texts = []
    for path in paths:
        with open(path, encoding='utf-8') as f:
            source = f.read()
        for group in GROUP.finditer(source):
            where = f"{os.path.basename(path)}:{source.count(chr(10), 0, group.start()) + 1}"
            text = b''.join(unescape(m.group(1), where) for m in LITERAL.finditer(group.group(0)))
            if text not in texts:
                texts.append(text)
    return [t for t in texts if t.isascii()] + [t for t in texts if not t.isascii()]


def fnv1a(data):
    h = 0x811C9DC5
    for b in data:
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    return h


# RFC 1951, 3.2.5 and 3.2.7.
LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83,
               99, 115, 131, 163, 195, 227, 258]
LENGTH_EXTRA = [0] * 8 + [1] * 4 + [2] * 4 + [3] * 4 + [4] * 4 + [5] * 4 + [0]
DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577]
DIST_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11,
              12, 12, 13, 13]
CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]
WINDOW = 32768
MAX_MATCH = 258
MAX_CHAIN = 512


def matches(data):
    """Literals (ints) and (length, distance) pairs: longest match, one step lazy."""
    chains = {}

    def longest(i):
        if i + 3 > len(data):
            return 0, 0
        limit = min(MAX_MATCH, len(data) - i)
        best, dist = 0, 0
        for j in reversed(chains.get(data[i:i + 3], [])[-MAX_CHAIN:]):
            if i - j > WINDOW:
                break
            # A match that differs at best's end cannot be longer.
            if best and data[j + best] != data[i + best]:
                continue
            n = 0
            while n < limit and data[j + n] == data[i + n]:
                n += 1
            if n > best:
                best, dist = n, i - j
                if best == limit:
                    break
        return (best, dist) if best >= 3 else (0, 0)

    def insert(i):
        if i + 3 <= len(data):
            chains.setdefault(data[i:i + 3], []).append(i)

    out = []
    i = 0
    while i < len(data):
        length, dist = longest(i)
        insert(i)
        if length and longest(i + 1)[0] <= length:
            out.append((length, dist))
            for k in range(i + 1, i + length):
                insert(k)
            i += length
        else:
            out.append(data[i])
            i += 1
    return out


def code_lengths(freqs, limit):
    """Huffman code lengths of at most limit bits; flattened until they fit."""
    symbols = [s for s, f in enumerate(freqs) if f]
    lengths = [0] * len(freqs)
    if len(symbols) == 1:
        lengths[symbols[0]] = 1
        return lengths
    weights = list(freqs)
    while True:
        heap = [(weights[s], s, [s]) for s in symbols]
        heapq.heapify(heap)
        lengths = [0] * len(freqs)
        order = len(freqs)
        while len(heap) > 1:
            a, b = heapq.heappop(heap), heapq.heappop(heap)
            for s in a[2] + b[2]:
                lengths[s] += 1
            heapq.heappush(heap, (a[0] + b[0], order, a[2] + b[2]))
            order += 1
        if max(lengths) <= limit:
            return lengths
        weights = [(w + 1) // 2 for w in weights]


def canonical_codes(lengths):
    count = [0] * 16
    for n in lengths:
        if n:
            count[n] += 1
    next_code = [0] * 16
    code = 0
    for bits in range(1, 16):
        code = (code + count[bits - 1]) << 1
        next_code[bits] = code
    codes = [0] * len(lengths)
    for s, n in enumerate(lengths):
        if n:
            codes[s] = next_code[n]
            next_code[n] += 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.bits = 0
        self.count = 0

    def write(self, value, n):
        self.bits |= value << self.count
        self.count += n
        while self.count >= 8:
            self.out.append(self.bits & 0xFF)
            self.bits >>= 8
            self.count -= 8

    def huffman(self, code, n):
        # Huffman codes go most significant bit first.
        self.write(int(format(code, f'0{n}b')[::-1], 2), n)

    def finish(self):
        if self.count:
            self.out.append(self.bits & 0xFF)
        return bytes(self.out)


def length_code(length):
    for i in range(len(LENGTH_BASE) - 1, -1, -1):
        if LENGTH_BASE[i] <= length:
            return i


def dist_code(dist):
    for i in range(len(DIST_BASE) - 1, -1, -1):
        if DIST_BASE[i] <= dist:
            return i


def run_lengths(lengths):
    """Code lengths as (symbol, extra value, extra bits) with repeat codes 16-18."""
    out = []
    i = 0
    while i < len(lengths):
        n = lengths[i]
        run = 1
        while i + run < len(lengths) and lengths[i + run] == n:
            run += 1
        i += run
        if n == 0:
            while run >= 11:
                step = min(run, 138)
                out.append((18, step - 11, 7))
                run -= step
            if run >= 3:
                out.append((17, run - 3, 3))
                run = 0
        else:
            out.append((n, 0, 0))
            run -= 1
            while run >= 3:
                step = min(run, 6)
                out.append((16, step - 3, 2))
                run -= step
        out.extend([(n, 0, 0)] * run)
    return out


def deflate(data):
    """One final block with dynamic Huffman codes."""
    tokens = matches(data)
    lit_freq = [0] * 286
    dist_freq = [0] * 30
    for t in tokens:
        if isinstance(t, int):
            lit_freq[t] += 1
        else:
            lit_freq[257 + length_code(t[0])] += 1
            dist_freq[dist_code(t[1])] += 1
    lit_freq[256] = 1
    if not any(dist_freq):
        dist_freq[0] = 1
    lit_len = code_lengths(lit_freq, 15)
    dist_len = code_lengths(dist_freq, 15)
    hlit = max(257, max(s for s, n in enumerate(lit_len) if n) + 1)
    hdist = max(1, max(s for s, n in enumerate(dist_len) if n) + 1)
    runs = run_lengths(lit_len[:hlit] + dist_len[:hdist])
    cl_freq = [0] * 19
    for symbol, _, _ in runs:
        cl_freq[symbol] += 1
    cl_len = code_lengths(cl_freq, 7)
    hclen = max(4, max(i for i, s in enumerate(CODE_LENGTH_ORDER) if cl_len[s]) + 1)

    w = BitWriter()
    w.write(1, 1)  # the final block
    w.write(2, 2)  # dynamic codes
    w.write(hlit - 257, 5)
    w.write(hdist - 1, 5)
    w.write(hclen - 4, 4)
    for s in CODE_LENGTH_ORDER[:hclen]:
        w.write(cl_len[s], 3)
    cl_codes = canonical_codes(cl_len)
    for symbol, extra, bits in runs:
        w.huffman(cl_codes[symbol], cl_len[symbol])
        if bits:
            w.write(extra, bits)
    lit_codes = canonical_codes(lit_len)
    dist_codes = canonical_codes(dist_len)
    for t in tokens:
        if isinstance(t, int):
            w.huffman(lit_codes[t], lit_len[t])
            continue
        length, dist = t
        lc, dc = length_code(length), dist_code(dist)
        w.huffman(lit_codes[257 + lc], lit_len[257 + lc])
        if LENGTH_EXTRA[lc]:
            w.write(length - LENGTH_BASE[lc], LENGTH_EXTRA[lc])
        w.huffman(dist_codes[dc], dist_len[dc])
        if DIST_EXTRA[dc]:
            w.write(dist - DIST_BASE[dc], DIST_EXTRA[dc])
    w.huffman(lit_codes[256], lit_len[256])
    return w.finish()


def c_bytes(data):
    rows = []
    for i in range(0, len(data), 16):
        rows.append('  ' + ''.join(f'0x{b:02x},' for b in data[i:i + 16]))
    return '\n'.join(rows)


def c_string(text):
    out = []
    for b in text:
        out.append(chr(b) if 0x20 <= b < 0x7F and b not in b'"\\?' else f'\\{b:03o}')
    return '"' + ''.join(out) + '"'


def write(path, content):
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(content)


def main():
    if len(sys.argv) < 3:
        fail("usage: deflate-texts.py OUT_DIR SOURCE...")
    out_dir = sys.argv[1]
    texts = gather(sys.argv[2:])
    by_hash = sorted(range(len(texts)), key=lambda i: fnv1a(texts[i]))
    hashes = [fnv1a(texts[i]) for i in by_hash]
    for a, b in zip(hashes, hashes[1:]):
        if a == b:
            fail(f"two texts share the hash {a:#010x}; reword one of them")
    inflated = b''.join(texts)
    if len(inflated) > 0xFFFF:
        fail("the texts outgrow 64 KiB, which their 16-bit ends assume")
    deflated = deflate(inflated)
    if zlib.decompress(deflated, -15) != inflated:
        fail("the deflated texts do not inflate to the texts")
    ends = []
    end = 0
    for t in texts:
        end += len(t)
        ends.append(end)

    header = ("// Made by cmake/deflate-texts.py from velmora-cli's sources.\n"
              "#pragma once\n\n#include <cstdint>\n\nnamespace cli::stored {\n\n"
              f"inline constexpr std::uint16_t kCount = {len(texts)};\n"
              "// FNV-1a of each text, ascending, and where that text is in the block.\n"
              "// Both are read only while compiling.\n"
              "inline constexpr std::uint32_t kHashes[kCount] = {\n" +
              '\n'.join(f'  0x{h:08x}u,' for h in hashes) +
              "\n};\ninline constexpr std::uint16_t kIndexes[kCount] = {\n" +
              '\n'.join(f'  {i},' for i in by_hash) +
              "\n};\n\n}  // namespace cli::stored\n")
    body = ("// Made by cmake/deflate-texts.py from velmora-cli's sources.\n"
            f"constexpr std::size_t kInflatedSize = {len(inflated)};\n"
            "// Where each text ends in the inflated block.\n"
            "constexpr std::uint16_t kEnds[stored::kCount] = {\n" +
            '\n'.join(f'  {e},' for e in ends) +
            "\n};\n"
            f"constexpr unsigned char kDeflated[{len(deflated)}] = {{\n" + c_bytes(deflated) +
            "\n};\n")
    plain = ("// Made by cmake/deflate-texts.py: the texts in the clear, for tests.\n" +
             '\n'.join(f'  {c_string(t)},' for t in texts) + '\n')
    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, 'StoredTexts.h'), header)
    write(os.path.join(out_dir, 'StoredTexts.inc'), body)
    write(os.path.join(out_dir, 'StoredTextsPlain.inc'), plain)


if __name__ == '__main__':
    main()
