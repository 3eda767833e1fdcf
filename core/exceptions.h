#pragma once
// The program's own exception classes. Every one of them descends from
// `Exception`, which holds the message text shown to the user.

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

class Exception : public std::runtime_error
{
public:
  explicit Exception(const std::string& message);
  std::string Message() const { return what(); }
};

// A floating-point domain error: square root of a negative number, a zero
// divisor, an overflow, an argument of arc sine or arc cosine outside [-1, 1].
// Plain C++ arithmetic would give NaN or infinity silently; the astronomy math
// checks for these cases and raises this instead, so that a value that cannot
// be computed never travels on as a number.
class EMathError : public Exception
{
public:
  using Exception::Exception;
};

// An input or output error of a file (missing folder, locked file, full disk,
// a short read). `ErrorCode` is the system's error number, 0 when none applies.
class EInOutError : public Exception
{
public:
  explicit EInOutError(const std::string& message, int errorCode = 0);
  int ErrorCode() const { return m_errorCode; }

private:
  int m_errorCode;
};

class EEphemerisError : public Exception
{
public:
  using Exception::Exception;
};

class EAafOverSizeError : public Exception
{
public:
  using Exception::Exception;
};

// Raised when the user cancels the question whether to save a horoscope.
class ESaveHorCancel : public Exception
{
public:
  using Exception::Exception;
};

// One argument of a message format: an integer, a floating-point number or a text.
class TFmtArg
{
public:
  template <class I>
    requires std::is_integral_v<I>
  TFmtArg(I v) : m_value(static_cast<long long>(v))
  {
  }
  TFmtArg(double v) : m_value(v) {}
  TFmtArg(const char* s) : m_value(std::string(s ? s : "")) {}
  TFmtArg(std::string_view s) : m_value(std::string(s)) {}
  TFmtArg(const std::string& s) : m_value(s) {}

  const std::variant<long long, double, std::string>& Value() const { return m_value; }

private:
  std::variant<long long, double, std::string> m_value;
};

// Fills a message format in the manner of the program's messages: "%s" text,
// "%d" integer, "%x" hexadecimal, "%f", "%e", "%g", "%n" floating point, each
// with optional "-", width and ".precision"; "%%" is a percent sign. A
// directive without a matching argument stays in the text as it stands.
std::string FormatMessageArgs(std::string_view format, std::initializer_list<TFmtArg> args);

// Errors of the formula language. `Position` is the token position or the
// error number; a plain message keeps 0.
class EFormelError : public Exception
{
public:
  explicit EFormelError(const std::string& message, int32_t position = 0);

  // Message = the format filled with the arguments; the position is stored.
  // The class argument lets the subclasses be raised the same way:
  //   throw EFormelError::CreateFmtPos<EParseError>("... \"%s\"", {token}, 12);
  template <class E = EFormelError>
  static E CreateFmtPos(std::string_view format, std::initializer_list<TFmtArg> args,
                        int32_t position)
  {
    return E(FormatMessageArgs(format, args), position);
  }

  int32_t Position() const { return m_position; }

private:
  int32_t m_position;
};

class EParseError : public EFormelError
{
public:
  using EFormelError::EFormelError;
};

// Errors of formula functions; carries a code in addition to the position.
class EFunkError : public EFormelError
{
public:
  explicit EFunkError(const std::string& message, int32_t position = 0, int32_t code = 0);

  static EFunkError CreateFmtCode(std::string_view format, std::initializer_list<TFmtArg> args,
                                  int32_t position, int32_t code)
  {
    return EFunkError(FormatMessageArgs(format, args), position, code);
  }

  int32_t Code() const { return m_code; }

private:
  int32_t m_code;
};
