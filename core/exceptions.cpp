/*
 * Implements exception types that add an error code or a position to the message, and the
 * formatter for message texts. FormatMessageArgs copies plain text and cuts out the directives,
 * FormatOne fits the argument to the directive, and Printf lets snprintf do the output. Converting
 * first matters because snprintf cannot check that a value has the type its directive expects.
 */
#include "core/exceptions.h"

#include <cstdio>
#include <vector>

Exception::Exception(const std::string& message) : std::runtime_error(message) {}

EInOutError::EInOutError(const std::string& message, int errorCode)
  : Exception(message), m_errorCode(errorCode)
{
}

EFormelError::EFormelError(const std::string& message, int32_t position)
  : Exception(message), m_position(position)
{
}

EFunkError::EFunkError(const std::string& message, int32_t position, int32_t code)
  : EFormelError(message, position), m_code(code)
{
}

namespace {

template <class T>
std::string Printf(const std::string& spec, T value)
{
  std::vector<char> buf(64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    int n = std::snprintf(buf.data(), buf.size(), spec.c_str(), value);
    if (n < 0)
      return std::string();
    // snprintf returns the length without the terminator, so 63 characters fit into 64 bytes and
    // 64 do not. A longer result enlarges the buffer to the exact size for the second attempt.
    if (static_cast<size_t>(n) < buf.size())
      return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(static_cast<size_t>(n) + 1);
  }
  return std::string();
}

// spec is a complete printf directive whose last character is type.
std::string FormatOne(std::string spec, const TFmtArg& arg, char type)
{
  const auto& v = arg.Value();
  // A number is turned into text first, so width and precision still apply: "%5s" with 42 gives
  // three spaces and 42.
  if (type == 's') {
    std::string text;
    if (const auto* s = std::get_if<std::string>(&v))
      text = *s;
    else if (const auto* i = std::get_if<long long>(&v))
      text = std::to_string(*i);
    else
      text = Printf("%g", std::get<double>(v));
    return Printf(spec, text.c_str());
  }
  if (const auto* s = std::get_if<std::string>(&v)) {
    // A text where a number was asked for: shown as it is.
    spec.back() = 's';
    return Printf(spec, s->c_str());
  }
  if (type == 'd' || type == 'u' || type == 'x' || type == 'X') {
    long long i = 0;
    if (const auto* p = std::get_if<long long>(&v))
      i = *p;
    else
      i = static_cast<long long>(std::get<double>(v));
    // The value is passed as long long, so the length modifier must precede the type: "%5d"
    // becomes "%5lld". A floating-point argument loses its fraction, 3.9 giving 3.
    spec.insert(spec.size() - 1, "ll");
    if (type == 'd')
      return Printf(spec, i);
    return Printf(spec, static_cast<unsigned long long>(i));
  }
  double d = 0;
  if (const auto* p = std::get_if<double>(&v))
    d = *p;
  else
    d = static_cast<double>(std::get<long long>(v));
  return Printf(spec, d);
}

} // namespace

std::string FormatMessageArgs(std::string_view format, std::initializer_list<TFmtArg> args)
{
  std::string out;
  auto next = args.begin();
  size_t i = 0;
  while (i < format.size()) {
    char ch = format[i];
    if (ch != '%') {
      out += ch;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // % [-] [width] [.precision] type
    size_t j = i + 1;
    std::string spec = "%";
    if (j < format.size() && format[j] == '-')
      spec += format[j++];
    while (j < format.size() && format[j] >= '0' && format[j] <= '9' && j - i < 12)
      spec += format[j++];
    if (j < format.size() && format[j] == '.') {
      spec += format[j++];
      while (j < format.size() && format[j] >= '0' && format[j] <= '9' && j - i < 16)
        spec += format[j++];
    }
    // A directive cut off by the end of the format, even a single percent sign, is copied as it
    // stands.
    if (j >= format.size()) {
      out.append(format.substr(i));
      break;
    }
    char type = format[j];
    char lower = static_cast<char>(type | 0x20);
    bool known = lower == 's' || lower == 'd' || lower == 'u' || lower == 'x' || lower == 'f' ||
                 lower == 'e' || lower == 'g' || lower == 'n' || lower == 'm';
    // An unknown type or a missing argument leaves the directive visible and consumes nothing: "%d
    // of %d" with only 3 gives "3 of %d". Surplus arguments are ignored.
    if (!known || next == args.end()) {
      out.append(format.substr(i, j + 1 - i));
      i = j + 1;
      continue;
    }
    char printfType = type;
    // These two types become fixed-point output with two decimals unless a precision is given, so
    // "%n" with 3.5 gives 3.50. The letter n must not reach snprintf, where it stores a count
    // through a pointer.
    if (lower == 'n' || lower == 'm')
      printfType = 'f';
    else if (lower != 'x')
      printfType = lower;
    if ((lower == 'n' || lower == 'm') && spec.find('.') == std::string::npos)
      spec += ".2";
    spec += printfType;
    out += FormatOne(spec, *next, printfType);
    ++next;
    i = j + 1;
  }
  return out;
}
