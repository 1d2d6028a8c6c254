// One JSON object on one line: the command line's JSON Lines output, alert bodies, trend
// lines. Every JSON text the program writes is built here, its strings quoted by
// JsonString.
#pragma once

#include "core/support/json_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

// Builds {"key":value,...} in the order the fields are added.
class JsonLine {
public:
    JsonLine& Add(std::string_view key, std::string_view text) {
        return Raw(key, JsonString(text));
    }
    JsonLine& Add(std::string_view key, const char* text) {
        return Add(key, std::string_view(text));
    }
    JsonLine& Add(std::string_view key, const std::string& text) {
        return Add(key, std::string_view(text));
    }
    JsonLine& Add(std::string_view key, std::int64_t number) {
        return Raw(key, std::to_string(number));
    }
    JsonLine& Add(std::string_view key, int number) {
        return Add(key, static_cast<std::int64_t>(number));
    }
    // null when there is no number.
    JsonLine& Add(std::string_view key, std::optional<std::int64_t> number) {
        return number ? Add(key, *number) : Raw(key, "null");
    }
    JsonLine& Add(std::string_view key, bool flag) { return Raw(key, flag ? "true" : "false"); }
    JsonLine& Add(std::string_view key, const std::vector<std::string>& texts) {
        std::string array = "[";
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0) array += ",";
            array += JsonString(texts[i]);
        }
        return Raw(key, array + "]");
    }
    JsonLine& Add(std::string_view key, const std::vector<std::int32_t>& numbers) {
        std::string array = "[";
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (i > 0) array += ",";
            array += std::to_string(numbers[i]);
        }
        return Raw(key, array + "]");
    }
    // An object as the value.
    JsonLine& Add(std::string_view key, const JsonLine& object) { return Raw(key, object.Str()); }
    // An array of objects as the value.
    JsonLine& Add(std::string_view key, const std::vector<JsonLine>& objects) {
        std::string array = "[";
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (i > 0) array += ",";
            array += objects[i].Str();
        }
        return Raw(key, array + "]");
    }
    // A value that already is JSON text.
    JsonLine& Raw(std::string_view key, std::string_view json) {
        body_ += body_.empty() ? "{" : ",";
        body_ += JsonString(key);
        body_ += ":";
        body_ += json;
        return *this;
    }
    std::string Str() const { return body_.empty() ? "{}" : body_ + "}"; }

private:
    std::string body_;
};

} // namespace sorvex
