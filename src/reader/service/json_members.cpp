/*
 * Checks and reads the service's JSON answers. parseObject first runs nestingWithin, a single pass
 * over the UTF-8 bytes that counts brackets outside strings, and parses only when the depth stays
 * within kMaxDepth, so the recursive parser never sees deep input. text and integer then read one
 * member of a parsed object, and a missing or mistyped value comes back as empty text or 0 rather
 * than an exception. Before dump writes out a member that is not a string, text checks its depth
 * again with valueWithin.
 */
#include "service/json_members.h"

#include "platform/logging.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace json {

namespace {

// The nesting of a value, walked with a stack of its own; stops as soon as it passes limit.
bool valueWithin(const nlohmann::json& value, int limit) {
    // Each entry pairs a value with its parent's depth, and only arrays and objects add a level:
    // with limit 1, [[1]] passes the outer array at depth 1 and stops at the inner one at depth 2.
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&value, 0}};
    while (!pending.empty()) {
        const auto [v, depth] = pending.back();
        pending.pop_back();
        if (!v->is_structured())
            continue;
        if (depth + 1 > limit)
            return false;
        for (const auto& child : *v)
            pending.emplace_back(&child, depth + 1);
    }
    return true;
}

} // namespace

bool nestingWithin(const QByteArray& utf8, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        // Inside a string only the escape and the closing quote matter, so a text such as "[[["
        // never raises the depth.
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character never ends the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // The bracket is counted before the check, so a maxDepth of 32 accepts 32 nested
            // brackets and rejects the 33rd.
            if (++depth > maxDepth)
                return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

std::optional<nlohmann::json> parseObject(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (!nestingWithin(utf8)) {
        qCWarning(lcService) << "answer nested deeper than" << kMaxDepth << "levels; read as not JSON";
        return std::nullopt;
    }
    // The last argument turns off exceptions, so bad input comes back as a discarded value; a
    // valid value that is not an object, such as a bare array, also gives nullopt.
    nlohmann::json j =
        nlohmann::json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return std::nullopt;
    return j;
}

QString text(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return {};
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // dump() recurses once per level, so only a bounded value is written out.
    if (!valueWithin(*it, kMaxDepth)) {
        qCWarning(lcService) << "member" << key << "nested deeper than" << kMaxDepth
                             << "levels; read as empty";
        return {};
    }
    // The replace handler puts U+FFFD in place of invalid UTF-8 inside strings, so dump does not
    // throw on such bytes.
    return QString::fromStdString(it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

qint64 integer(const nlohmann::json& object, const char* key) {
    if (!object.is_object())
        return 0;
    auto it = object.find(key);
    if (it == object.end())
        return 0;
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // 9.2e18 stays below the qint64 maximum of about 9.22e18, so the cast cannot overflow.
        // NaN, infinities and larger magnitudes read as 0, and 2.5 rounds to 2 while 3.5 rounds to
        // 4.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            return 0;
        return static_cast<qint64>(std::nearbyint(d)); // the default rounding mode is half to even
    }
    if (it->is_string()) {
        bool ok = false;
        // " 42 " reads as 42 after trimming, while "4.5" or "" fails toLongLong and gives 0.
        const qint64 v = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    return 0;
}

} // namespace json
