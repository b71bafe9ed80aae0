#include "xbase/values/number_words.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tabmend::xbase {

namespace {

static_assert(std::endian::native == std::endian::little, "the words below are read little-endian");

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Exact powers of ten as doubles, as far as a 16-byte field has decimals.
constexpr double kTens[16] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// What the 16 bytes before a field's end are, byte k of them a bit k (the
// bytes in front of the field count as blanks), and the digits' values, a
// byte each, the bytes that are not digits zero.
struct ByteClasses {
  unsigned blanks = 0;
  unsigned digits = 0;
  unsigned points = 0;
  unsigned minus = 0;
  std::uint64_t values[2] = {0, 0};
};

#if defined(__SSE2__)

[[gnu::always_inline]] inline ByteClasses VectorClassesOf(const char* end, std::size_t width) {
  // A window on 16 zeros and 16 ones: the last `width` bytes are the field's.
  static constexpr signed char kField[32] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  const __m128i field = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kField + width));
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
  const __m128i digits = _mm_and_si128(
      field, _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('9' + 1))));
  ByteClasses c;
  c.blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
      _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(field, _mm_setzero_si128()))));
  c.digits = static_cast<unsigned>(_mm_movemask_epi8(digits));
  c.points = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(field, _mm_cmpeq_epi8(x, _mm_set1_epi8('.')))));
  c.minus = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(field, _mm_cmpeq_epi8(x, _mm_set1_epi8('-')))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(c.values), _mm_and_si128(digits, _mm_sub_epi8(x, _mm_set1_epi8('0'))));
  return c;
}

#endif

// The same from two words, for builds without SSE2 (the 32-bit DLL).
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// High bit of every byte of `w` that is `c`.
std::uint64_t BytesOf(std::uint64_t w, unsigned char c) {
  const std::uint64_t y = w ^ (kOnes * c);
  return ~(((y & ~kHighs) + ~kHighs) | y) & kHighs;
}

// High bit of every byte of `w` that is a decimal digit. Each byte is
// compared on its own: no borrow or carry crosses into the next.
std::uint64_t DigitBytes(std::uint64_t w) {
  const std::uint64_t low7 = w & ~kHighs;
  const std::uint64_t from0 = ((low7 | kHighs) - kOnes * '0') & kHighs;
  const std::uint64_t to9 = (kOnes * (0x80 + '9') - low7) & kHighs;
  return from0 & to9 & ~w;
}

// The high bits of two words' bytes as bits 0 to 15, the first word's first.
unsigned BitsOf(std::uint64_t first, std::uint64_t second) {
  auto bits = [](std::uint64_t high_bits) {
    return static_cast<unsigned>(((high_bits >> 7) * 0x0102040810204080ULL) >> 56);
  };
  return bits(first) | bits(second) << 8;
}

[[gnu::always_inline]] inline ByteClasses WordClassesOf(const char* end, std::size_t width) {
  std::uint64_t w[2];
  std::memcpy(w, end - 16, sizeof w);
  const std::size_t other = 16 - width;
  const std::uint64_t other_bytes[2] = {other >= 8 ? ~0ULL : (1ULL << (8 * other)) - 1,
                                        other <= 8 ? 0 : (1ULL << (8 * (other - 8))) - 1};
  std::uint64_t digits[2];
  for (int i = 0; i < 2; ++i) {
    w[i] = (w[i] & ~other_bytes[i]) | (kOnes * ' ' & other_bytes[i]);
    digits[i] = DigitBytes(w[i]);
  }
  ByteClasses c;
  c.blanks = BitsOf(BytesOf(w[0], ' '), BytesOf(w[1], ' '));
  c.digits = BitsOf(digits[0], digits[1]);
  c.points = BitsOf(BytesOf(w[0], '.'), BytesOf(w[1], '.'));
  c.minus = BitsOf(BytesOf(w[0], '-'), BytesOf(w[1], '-'));
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t keep = (digits[i] >> 7) * 0xFF;
    c.values[i] = (w[i] & keep) - (kOnes * '0' & keep);
  }
  return c;
}

// Eight digit values, one a byte, the first byte the most significant, as
// one number: pairs, then fours, then the eight, in three multiplications.
std::uint64_t EightDigits(std::uint64_t v) {
  v = v * 10 + (v >> 8);
  return ((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)) +
          ((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))) >>
         32;
}

// SmallOfWords, the number as its parts; inlined into both callers, the
// call costing as much as the work.
template <ByteClasses (*ClassesOf)(const char*, std::size_t)>
[[gnu::always_inline]] inline bool WordsNumber(const char* end, std::size_t width, bool* negative,
                                               std::uint64_t* mantissa, int* scale) {
  if (width == 0 || width > 16) return false;
  const ByteClasses c = ClassesOf(end, width);
  // Blanks in front, then at most a minus, then digits with one point.
  if ((c.blanks | c.digits | c.points | c.minus) != 0xFFFF || (c.blanks & (c.blanks + 1)) != 0 ||
      (c.minus & ~(c.blanks + 1)) != 0 || (c.points & (c.points - 1)) != 0) {
    return false;
  }
  // The point's byte is dropped by moving the bytes in front of it one
  // place on, so that the 16 bytes are the mantissa's digits right-aligned.
  std::uint64_t lo = c.values[0], hi = c.values[1];
  *scale = 0;
  if (c.points != 0) {
    const int at = std::countr_zero(c.points);
    *scale = 15 - at;
    if (at < 8) {
      const std::uint64_t front = (1ULL << (8 * at)) - 1;
      lo = (lo & front) << 8 | (lo & ~front);
    } else {
      const std::uint64_t front = (1ULL << (8 * (at - 8))) - 1;
      hi = (hi & front) << 8 | (hi & ~front) | lo >> 56;
      lo <<= 8;
    }
  }
  *mantissa = EightDigits(lo) * 100000000ULL + EightDigits(hi);
  *negative = c.minus != 0;
  return true;
}

#if defined(__SSE2__)
constexpr auto ClassesOfBuild = VectorClassesOf;
#else
constexpr auto ClassesOfBuild = WordClassesOf;
#endif

template <ByteClasses (*ClassesOf)(const char*, std::size_t)>
bool SmallOf(const char* end, std::size_t width, SmallDecimal* out) {
  bool negative = false;
  std::uint64_t m = 0;
  int scale = 0;
  if (!WordsNumber<ClassesOf>(end, width, &negative, &m, &scale)) return false;
  *out = SmallDecimal{};
  if (m != 0) {  // a zero never carries a sign
    out->negative = negative;
    out->mantissa = m;
    out->scale = scale;
  }
  return true;
}

}  // namespace

bool SmallOfWords(const char* end, std::size_t width, SmallDecimal* out) {
  return SmallOf<ClassesOfBuild>(end, width, out);
}

bool SmallOfPlainWords(const char* end, std::size_t width, SmallDecimal* out) {
  return SmallOf<WordClassesOf>(end, width, out);
}

bool QuickDoubleWords(const char* end, std::size_t width, double* out) {
  bool negative = false;
  std::uint64_t m = 0;
  int scale = 0;
  if (!WordsNumber<ClassesOfBuild>(end, width, &negative, &m, &scale) || m > (1ULL << 53)) return false;
  if (m == 0) {
    *out = 0.0;  // never a negative zero
    return true;
  }
  // Both exact doubles: one division rounds correctly, and an integer needs none.
  const double v = scale == 0 ? static_cast<double>(m) : static_cast<double>(m) / kTens[scale];
  *out = negative ? -v : v;
  return true;
}

}  // namespace tabmend::xbase
