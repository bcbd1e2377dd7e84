#include "logger/TraceFormat.h"

#include <win/assert.h>
#include <win/user.h>

#include <algorithm>
#include <cstdio>

#include "logger/LoggerText.h"

namespace {

std::string Hex(const char* fmt, unsigned long long v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Cuts a text to at most max bytes without splitting a UTF-8 sequence.
void CutText(std::string& s, size_t max) {
  if (s.size() <= max) return;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  s.resize(n);
}

// Reads a field's 1 to 4 bytes, least significant first.
DWORD ReadValue(const BYTE* p, LONG size) {
  DWORD v = 0;
  for (LONG i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

DWORD ApplyBits(DWORD v, const FieldDescriptor& f) {
  if (f.bitCount <= 0) return v;
  v = f.bitShift >= 32 || f.bitShift < 0 ? 0 : v >> f.bitShift;
  if (f.bitCount < 32) v &= (1u << f.bitCount) - 1;
  return v;
}

bool FieldFits(const FieldDescriptor& f, size_t size) {
  return f.offset >= 0 && f.size >= 0 &&
         static_cast<unsigned long long>(f.offset) + static_cast<unsigned long long>(f.size) <= size;
}

// One printf-style directive after its '%', as far as our formatter understands it.
struct Directive {
  size_t end = 0;  // index just after the conversion character
  std::string flags;
  bool widthStar = false;
  int width = -1;
  bool precisionGiven = false;
  bool precisionStar = false;
  int precision = -1;
  int bits = 32;  // 8, 16, 32 or 64 (two arguments, low first)
  char conversion = 0;
};

// Parses flags, width, precision, length and conversion starting at text[j].
bool ParseDirective(std::string_view text, size_t j, Directive& d) {
  const size_t n = text.size();
  while (j < n && std::string_view("-+ #0").find(text[j]) != std::string_view::npos) d.flags.push_back(text[j++]);
  auto number = [&](int& out) {
    long long v = 0;
    while (j < n && IsDigit(text[j])) {
      v = std::min<long long>(v * 10 + (text[j] - '0'), 1000000);
      ++j;
    }
    out = static_cast<int>(v);
  };
  if (j < n && text[j] == '*') {
    d.widthStar = true;
    ++j;
  } else if (j < n && IsDigit(text[j])) {
    number(d.width);
  }
  if (j < n && text[j] == '.') {
    d.precisionGiven = true;
    ++j;
    if (j < n && text[j] == '*') {
      d.precisionStar = true;
      ++j;
    } else {
      d.precision = 0;
      number(d.precision);
    }
  }
  if (j < n) {
    if (text.substr(j, 2) == "hh") {
      d.bits = 8;
      j += 2;
    } else if (text[j] == 'h') {
      d.bits = 16;
      ++j;
    } else if (text.substr(j, 2) == "ll") {
      d.bits = 64;
      j += 2;
    } else if (text.substr(j, 3) == "I64") {
      d.bits = 64;
      j += 3;
    } else if (text.substr(j, 3) == "I32") {
      j += 3;
    } else if (text[j] == 'q') {
      d.bits = 64;
      ++j;
    } else if (std::string_view("lLjztIw").find(text[j]) != std::string_view::npos) {
      ++j;
    }
  }
  if (j >= n) return false;
  const char c = text[j];
  if (std::string_view("diouxXcCsSpneEfFgGaAZ").find(c) == std::string_view::npos) return false;
  d.conversion = c;
  d.end = j + 1;
  return true;
}

// Formats one integer or character directive; false for every other conversion.
bool FormatInteger(const Directive& d, int width, int precision, bool leftFromStar, unsigned long long raw,
                   std::string& out) {
  const char c = d.conversion;
  if (std::string_view("diouxXc").find(c) == std::string_view::npos) return false;
  // Width and precision are capped: the result is cut to a short text anyway.
  width = std::min(width, 300);
  precision = std::min(precision, 300);
  std::string cfmt = "%";
  // Only the flags the C library defines for the conversion are passed on.
  for (char f : d.flags) {
    if (f == '-') cfmt.push_back(f);
    else if (c == 'c') continue;
    else if (f == '#' && (c == 'o' || c == 'x' || c == 'X')) cfmt.push_back(f);
    else if ((f == '+' || f == ' ') && (c == 'd' || c == 'i')) cfmt.push_back(f);
    else if (f == '0') cfmt.push_back(f);
  }
  if (leftFromStar) cfmt.push_back('-');
  if (width >= 0) cfmt += logger::Decimal(static_cast<long long>(width));
  if (precision >= 0 && c != 'c') cfmt += "." + logger::Decimal(static_cast<long long>(precision));
  char buf[640];
  if (c == 'c') {
    const char ch = static_cast<char>(raw & 0xFF);
    if (ch == 0) return true;  // a NUL character ends nothing here; it is simply not shown
    cfmt.push_back('c');
    std::snprintf(buf, sizeof buf, cfmt.c_str(), ch);
  } else if (c == 'd' || c == 'i') {
    long long v;
    switch (d.bits) {
      case 8: v = static_cast<signed char>(raw & 0xFF); break;
      case 16: v = static_cast<SHORT>(raw & 0xFFFF); break;
      case 64: v = static_cast<long long>(raw); break;
      default: v = static_cast<LONG>(raw & 0xFFFFFFFFu); break;
    }
    cfmt += "ll";
    cfmt.push_back(c);
    std::snprintf(buf, sizeof buf, cfmt.c_str(), v);
  } else {
    unsigned long long v;
    switch (d.bits) {
      case 8: v = raw & 0xFF; break;
      case 16: v = raw & 0xFFFF; break;
      case 64: v = raw; break;
      default: v = raw & 0xFFFFFFFFu; break;
    }
    cfmt += "ll";
    cfmt.push_back(c);
    std::snprintf(buf, sizeof buf, cfmt.c_str(), v);
  }
  out += buf;
  return true;
}

}  // namespace

bool IsTraceRawKeyHeld() {
  // The keyboard as it is now, not as the message being handled saw it: the
  // texts are made while drawing, and on the intake thread.
  return (::GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0 && (::GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}

std::string ValueNameTable::LookupValueName(LONG value) const {
  if (!IsTraceRawKeyHeld()) {
    for (const ValueNameRange& r : ranges)
      if (r.low <= value && value <= r.high) return r.name;
    if (!defaultName.empty()) return defaultName;
  }
  return Hex("[0x%04llx]", static_cast<DWORD>(value));
}

size_t CTraceFormatter::ParseFieldDescriptors(std::string_view text, char terminator, LONG& source,
                                              LONG& destination) {
  fields.clear();
  detailFields.clear();
  source = -1;
  destination = -1;
  long long b = 0, u = 0, d = 0;
  LONG k = 0;
  size_t pos = 0;
  const size_t n = text.size();
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  while (pos < n) {
    if (text[pos] == '*') {
      detailFields.push_back(static_cast<BYTE>(k));
      ++pos;
    } else if (text[pos] == 'D') {
      destination = k;
      ++pos;
    } else if (text[pos] == 'S') {
      source = k;
      ++pos;
    }
    if (pos >= n) break;
    FieldDescriptor f;
    f.type = text[pos++];
    switch (f.type) {
      case 'X': case 'x': case 'd': case 'u':
      case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        f.kind = FIELD_NUMBER;
        break;
      case 'h': f.kind = FIELD_HEX; break;
      case 's': f.kind = FIELD_TEXT; break;
      default: f.kind = FIELD_NONE; break;
    }
    if (pos >= n) break;  // a definition cut before its size defines no field
    const long long e = at(pos++);
    f.size = static_cast<LONG>(e);
    if (pos < n && at(pos) < 32) {
      const long long bits = at(pos++);
      f.bitCount = static_cast<LONG>(bits);
      if (8 * d < bits + u) {
        b += d;
        u = 0;
      }
      f.offset = static_cast<LONG>(std::min<long long>(b, 0x7FFFFFFF));
      f.bitShift = static_cast<LONG>(u);
      u += bits;
      if (u >= 8 * e) {
        b += e;
        u = 0;
      }
    } else {
      if (u > 0) b += d;
      f.offset = static_cast<LONG>(std::min<long long>(b, 0x7FFFFFFF));
      b += e;
      u = 0;
    }
    // The name: the printable run that follows (bytes of multibyte characters count
    // as printable, the platform's text being UTF-8).
    size_t start = pos;
    while (pos < n && at(pos) >= 32 && at(pos) != 127) ++pos;
    f.name.assign(text.substr(start, pos - start));
    if (f.type != 'i') {
      fields.push_back(std::move(f));
      ++k;
    }
    if (pos >= n) break;
    const char end = text[pos++];
    if (end == terminator) break;
    d = e;
  }
  return pos;
}

void TraceFormat::SetTraceFormatText(std::string_view text) {
  // NUL is data here: a size of 0 (a text field running to the end) is written as one.
  std::string escaped;
  escaped.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      if (text[i + 1] == '%') {
        escaped += "%%";
        ++i;
        continue;
      }
      if (text[i + 1] == 's') {
        escaped += "%%s";
        ++i;
        continue;
      }
    }
    escaped.push_back(text[i]);
  }
  if (!escaped.empty() && escaped[0] == '\x01') {
    std::string_view rest = std::string_view(escaped).substr(1);
    size_t used = formatter.ParseFieldDescriptors(rest, '\x01', sourceField, destinationField);
    format.assign(rest.substr(std::min(used, rest.size())));
  } else {
    format = std::move(escaped);
    sourceField = -1;
    destinationField = -1;
  }
}

std::string TraceFormat::TableValueName(LONG n, DWORD value) const {
  static const std::vector<ValueNameTable> kNone;
  const std::shared_ptr<const std::vector<ValueNameTable>> shared = tableRef ? tableRef->Get() : nullptr;
  const std::vector<ValueNameTable>& list = tableRef ? (shared ? *shared : kNone) : tables;
  if (n < 0 || static_cast<size_t>(n) >= list.size()) return {};
  return list[n].LookupValueName(static_cast<LONG>(value));
}

std::string TraceFormat::FormatFieldValue(const FieldDescriptor& f, const BYTE* args, size_t size,
                                          bool withName) const {
  std::string out;
  if (withName) {
    out = f.name;
    out += " = ";
  }
  if (!FieldFits(f, size) || f.kind == FIELD_NONE) {
    out += "???";
    return out;
  }
  const BYTE* p = args + f.offset;
  switch (f.kind) {
    case FIELD_HEX:
      for (LONG i = 0; i < f.size; ++i) out += Hex("%02llx ", p[i]);
      break;
    case FIELD_TEXT: {
      size_t len = f.size == 0 ? size - static_cast<size_t>(f.offset) : static_cast<size_t>(f.size);
      out += logger::UpToNul(std::string_view(reinterpret_cast<const char*>(p), len));
      break;
    }
    default: {
      if (f.size < 1 || f.size > 4) {
        if ((f.type == 'X' || f.type == 'x') && f.bitCount == 0) {
          out += "0x";
          for (LONG i = f.size - 1; i >= 0; --i) out += Hex("%02llx", p[i]);
        } else {
          out += "???";
        }
        break;
      }
      const DWORD v = ApplyBits(ReadValue(p, f.size), f);
      if (f.type >= '1' && f.type <= '9') {
        out += TableValueName(f.type - '1', v);
      } else if (f.type == 'X' || f.type == 'x') {
        std::string fmt = "0x%0" + logger::Decimal(static_cast<long long>(2 * f.size)) + "ll";
        fmt.push_back(f.type);
        out += Hex(fmt.c_str(), v);
      } else if (f.type == 'd') {
        out += logger::Decimal(static_cast<long long>(static_cast<LONG>(v)));
      } else {
        out += logger::Decimal(static_cast<unsigned long long>(v));
      }
      break;
    }
  }
  return out;
}

DWORD TraceFormat::FieldNumber(LONG n, const BYTE* args, size_t size) const {
  if (n < 0 || static_cast<size_t>(n) >= formatter.fields.size()) return 0;
  const FieldDescriptor& f = formatter.fields[n];
  if (f.kind != FIELD_NUMBER || f.size < 1 || f.size > 4 || !FieldFits(f, size)) return 0;
  return ApplyBits(ReadValue(args + f.offset, f.size), f);
}

std::string TraceFormat::FieldText(LONG n, const BYTE* args, size_t size, char letter) const {
  if (n < 0 || static_cast<size_t>(n) >= formatter.fields.size()) return {};
  const FieldDescriptor& f = formatter.fields[n];
  switch (letter) {
    case 'L': return f.name;
    case 'F': return FormatFieldValue(f, args, size, true);
    case 'V': return FormatFieldValue(f, args, size, false);
    default: return {};
  }
}

std::string TraceFormat::DetailList(const BYTE* args, size_t size, std::string_view separator) const {
  std::string out;
  bool first = true;
  for (BYTE index : formatter.detailFields) {
    if (index >= formatter.fields.size()) continue;
    if (!first) out += separator;
    first = false;
    out += FormatFieldValue(formatter.fields[index], args, size, true);
  }
  return out;
}

namespace {

// The argument list of a trace: values of 4 bytes (widthCode 0), 2 bytes
// (1) or single bytes, little-endian, at most kMaxArguments of them.
std::vector<DWORD> ReadArguments(const BYTE* args, size_t size, int widthCode) {
  NV_ASSERT(args != nullptr || size == 0, "argument bytes come with their list");
  const size_t unit = widthCode == 0 ? 4 : widthCode == 1 ? 2 : 1;
  const size_t count = std::min((size + unit - 1) / unit, TraceFormat::kMaxArguments);
  std::vector<DWORD> values;
  values.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    DWORD v = 0;
    // A value cut short by the end of the bytes reads as if padded with zeros.
    for (size_t k = unit; k-- > 0;) {
      size_t at = i * unit + k;
      v = (v << 8) | (at < size ? args[at] : 0);
    }
    values.push_back(v);
  }
  return values;
}

// One pass of a trace's format text over its argument bytes.
struct TraceText {
  const TraceFormat& trace;
  std::string_view f;  // the format text
  const BYTE* args;
  size_t size;
  bool raw;  // no argument list: the rewritten text as it stands
  std::vector<DWORD> values{};
  size_t next = 0;
  size_t taken = 0;             // directives that took an argument, as the argument limit counts them
  long long selector = -1;      // the source field's value, which picks the alternative shown
  long long alternative = 1;    // the number of the next conditional field directive
  std::string out{};

  // The next argument; past the last one every directive reads 0.
  DWORD TakeArg() {
    ++taken;
    return next < values.size() ? values[next++] : (++next, 0u);
  }
};

// A field directive: "%D" the detail list, or "%F", "%L" or "%V" and a
// field number of one or two digits (without one it stays as written).
// Conditional ones ("%P...", "%p...") count the alternatives; with a
// capital P the field shows only in the alternative the source field
// selects. f[j] is the directive's letter; returns the index after it.
size_t WriteFieldDirective(TraceText& t, size_t i, size_t j, bool conditional, bool upper) {
  const std::string_view f = t.f;
  NV_ASSERT(j < f.size(), "the directive's letter is inside the format");
  size_t end = j + 1;
  if (f[j] == 'D') {
    t.out += t.trace.DetailList(t.args, t.size, ", ");
  } else {
    LONG n = 0;
    size_t digits = 0;
    while (end < f.size() && digits < 2 && IsDigit(f[end])) {
      n = n * 10 + (f[end] - '0');
      ++end;
      ++digits;
    }
    if (digits == 0) {
      t.out.append(f.substr(i, j + 1 - i));  // stays as written
    } else if (!(conditional && upper && t.selector != t.alternative)) {
      t.out += t.trace.FieldText(n, t.args, t.size, f[j]);
    }
  }
  t.alternative += conditional;
  return end;
}

// A printf-style directive takes its width and precision ("*") and its
// value (a 64-bit one two arguments, low first) from the arguments; one the
// formatter does not handle stays as written, as does every one in raw text.
void WriteValueDirective(TraceText& t, size_t i, const Directive& d) {
  NV_ASSERT(i < d.end && d.end <= t.f.size(), "a parsed directive ends inside the format");
  if (t.raw) {
    t.out.append(t.f.substr(i, d.end - i));
    return;
  }
  int width = d.width;
  bool leftFromStar = false;
  if (d.widthStar) {
    LONG w = static_cast<LONG>(t.TakeArg());
    if (w < 0) {
      leftFromStar = true;
      w = w == LONG(0x80000000) ? 0x7FFFFFFF : -w;
    }
    width = static_cast<int>(std::min<LONG>(w, 1000000));
  }
  int precision = d.precisionGiven ? d.precision : -1;
  if (d.precisionStar) {
    LONG p = static_cast<LONG>(t.TakeArg());
    precision = p < 0 ? -1 : static_cast<int>(std::min<LONG>(p, 1000000));
  }
  unsigned long long value = t.TakeArg();
  if (d.bits == 64) value |= static_cast<unsigned long long>(t.TakeArg()) << 32;
  if (!FormatInteger(d, width, precision, leftFromStar, value, t.out)) t.out.append(t.f.substr(i, d.end - i));
}

// The directive whose '%' is at f[i]; returns the index after what it
// consumed.
size_t WriteDirective(TraceText& t, size_t i) {
  const std::string_view f = t.f;
  size_t j = i + 1;
  bool conditional = false, upper = false;
  // "P" marks a conditional field directive only in front of D, F, L or V; "%p"
  // otherwise is the address directive, which is shown as written.
  if (j + 1 < f.size() && (f[j] == 'P' || f[j] == 'p') &&
      std::string_view("DFLV").find(f[j + 1]) != std::string_view::npos) {
    conditional = true;
    upper = f[j] == 'P';
    ++j;
  }
  if (j < f.size() && std::string_view("DFLV").find(f[j]) != std::string_view::npos)
    return WriteFieldDirective(t, i, j, conditional, upper);

  Directive d;
  if (ParseDirective(f, j, d)) {
    WriteValueDirective(t, i, d);
    return d.end;
  }
  // "%1" to "%9" (one or two digits): the name of the next argument in a value table.
  size_t k = j;
  LONG n = 0;
  while (k < f.size() && k - j < 2 && IsDigit(f[k])) n = n * 10 + (f[k++] - '0');
  if (k > j && (k >= f.size() || !IsDigit(f[k])) && n >= 1 && n <= 9) {
    if (t.raw || t.taken >= TraceFormat::kMaxArguments) {
      t.out.append(f.substr(i, k - i));
    } else {
      t.out += t.trace.TableValueName(n - 1, t.TakeArg());
    }
    return k;
  }
  // Not a directive: the percent sign is shown and the text after it follows.
  t.out.append(f.substr(i, j - i));
  return j;
}

}  // namespace

std::string TraceFormat::FormatTraceText(const BYTE* args, size_t size, int widthCode) const {
  if (args == nullptr) size = 0;
  TraceText t{*this, format, args, size, widthCode == 3};
  if (!t.raw) t.values = ReadArguments(args, size, widthCode);
  t.selector = sourceField >= 0 ? static_cast<long long>(FieldNumber(sourceField, args, size)) : -1;

  const std::string_view f = format;
  t.out.reserve(f.size() + 32);
  size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '%') {
      t.out.push_back(f[i]);
      ++i;
    } else if (i + 1 < f.size() && f[i + 1] == '%') {
      t.out += t.raw ? "%%" : "%";
      i += 2;
    } else {
      i = WriteDirective(t, i);
    }
  }
  if (!t.raw) CutText(t.out, kMaxFormattedText);
  return t.out;
}
