#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <optional>

// Reading the service's JSON answers member by member, by the rules every client of the service
// follows: a missing member reads as empty text or 0, so an answer without "code" is a failure.
namespace json {

// Parses text as a JSON object; nullopt when it is not JSON (or not an object).
std::optional<nlohmann::json> parseObject(const QString& text);

// Text member: a string as it is; another value as its JSON text; missing or null gives "".
QString text(const nlohmann::json& object, const char* key);

// Integer member: a number rounded half to even, true/false as 1/0, a string holding an integer;
// anything else 0.
qint64 integer(const nlohmann::json& object, const char* key);

} // namespace json
