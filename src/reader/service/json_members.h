#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <optional>

// Reading the service's JSON answers member by member, by the rules every client of the service
// follows: a missing member reads as empty text or 0, so an answer without "code" is a failure.
namespace json {

// The deepest nesting of arrays and objects an answer may have. Every answer the reader reads is
// a few levels deep; deeper input is treated as an answer that is not JSON, so neither parsing
// nor reading a member as text can recurse without bound.
inline constexpr int kMaxDepth = 32;

// True when no array or object in the text is nested deeper than maxDepth (brackets inside
// strings do not count). Cheap: one pass over the bytes, no allocation.
bool nestingWithin(const QByteArray& utf8, int maxDepth = kMaxDepth);

// Parses text as a JSON object; nullopt when it is not JSON, not an object, or nested deeper
// than kMaxDepth. The one way the reader parses a service answer.
std::optional<nlohmann::json> parseObject(const QString& text);

// Text member: a string as it is; another value as its JSON text; missing or null gives "".
// A value nested deeper than kMaxDepth (only possible for JSON not made by parseObject) reads as "".
QString text(const nlohmann::json& object, const char* key);

// Integer member: a number rounded half to even, true/false as 1/0, a string holding an integer;
// anything else 0.
qint64 integer(const nlohmann::json& object, const char* key);

} // namespace json
