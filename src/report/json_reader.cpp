// JSON report reader: a strict JSON parser (iterative, so deeply nested input
// cannot exhaust the stack) into a small tree, and a walk of the model's field
// tables. The walk does not wait for the whole tree: each member of the top
// level and each element of its results list is decoded as soon as the parser
// closes it, and its subtree is dropped, so a report of many files never lives
// as a whole tree. A syntax error anywhere still wins over a type error, and
// the first type error in the text is the one reported. Messages use the
// wording of Go's encoding/json, in which the report format was first read, so
// users see the same diagnostics.
#include "report/json_reader.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "report/json_fields.hpp"
#include "textutil/textutil.hpp"

namespace valmoro::report {

namespace {

// Deeper input is refused rather than parsed, as the format's reader always did.
constexpr std::size_t kMaxDepth = 10000;

struct Value {
    enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text;               // the number's literal, or the decoded string
    std::vector<Value> items;       // array elements, or object member values
    std::vector<std::string> keys;  // object member keys, parallel to items
};

// ---------------------------------------------------------------- parsing ----

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The offending byte as the diagnostics show it: in single quotes, escaped the
// way a quoted Go string would be, a byte above 0x7F shown as the Latin-1
// character of the same value.
std::string quoteByte(unsigned char c) {
    if (c == '\'') return R"('\'')";
    if (c == '"') return R"('"')";
    std::string utf8;
    textutil::AppendRune(utf8, c);
    std::string quoted = textutil::Quote(utf8);
    quoted.front() = '\'';
    quoted.back() = '\'';
    return quoted;
}

// Told of every value the parser completes inside a container: the value is
// the last item of open.back(), and `pos` is where the parser stands.
using ValueDone = std::function<void(const std::vector<Value*>& open, std::size_t pos)>;

class Parser {
public:
    Parser(std::string_view data, ValueDone done) : data_(data), done_(std::move(done)) {}

    Error parse(Value& root) {
        std::vector<Value*> open;  // containers whose closing bracket is still ahead
        Value* slot = &root;
        for (;;) {
            if (Error err = parseValueStart(open, slot)) return err;
            if (slot != nullptr) continue;  // a container was opened: its first value is next
            // A value is complete: close containers or move to the next slot.
            for (;;) {
                if (!open.empty()) done_(open, pos_);
                skipSpace();
                if (open.empty()) {
                    if (pos_ < data_.size()) return invalid(data_[pos_], "after top-level value");
                    return std::nullopt;
                }
                if (pos_ == data_.size()) return unexpectedEnd();
                Value& container = *open.back();
                const char c = data_[pos_];
                const bool isObject = container.kind == Value::Kind::Object;
                if (c == (isObject ? '}' : ']')) {
                    ++pos_;
                    open.pop_back();
                    continue;
                }
                if (c != ',') return invalid(c, isObject ? "after object key:value pair" : "after array element");
                ++pos_;
                if (isObject) {
                    if (Error err = parseMemberKey(container)) return err;
                }
                slot = &container.items.emplace_back();
                break;
            }
        }
    }

private:
    // Parses the value that starts here into *slot. A scalar is read whole and
    // slot becomes null; an opened non-empty container is pushed on `open` and
    // slot points at its first element.
    Error parseValueStart(std::vector<Value*>& open, Value*& slot) {
        skipSpace();
        if (pos_ == data_.size()) return unexpectedEnd();
        Value& value = *slot;
        const char c = data_[pos_];
        switch (c) {
            case '{':
            case '[': {
                if (open.size() + 1 > kMaxDepth) return invalid(c, "exceeded max depth");
                ++pos_;
                const bool isObject = c == '{';
                value.kind = isObject ? Value::Kind::Object : Value::Kind::Array;
                skipSpace();
                if (pos_ == data_.size()) return unexpectedEnd();
                if (data_[pos_] == (isObject ? '}' : ']')) {
                    ++pos_;
                    slot = nullptr;
                    return std::nullopt;
                }
                if (isObject) {
                    if (Error err = parseMemberKey(value)) return err;
                }
                open.push_back(&value);
                slot = &value.items.emplace_back();
                return std::nullopt;
            }
            case '"':
                value.kind = Value::Kind::String;
                slot = nullptr;
                return parseString(value.text);
            case 't':
                value.kind = Value::Kind::Bool;
                value.boolean = true;
                slot = nullptr;
                return parseLiteral("true");
            case 'f':
                value.kind = Value::Kind::Bool;
                slot = nullptr;
                return parseLiteral("false");
            case 'n':
                slot = nullptr;
                return parseLiteral("null");
            default:
                if (c == '-' || isDigit(c)) {
                    value.kind = Value::Kind::Number;
                    slot = nullptr;
                    return parseNumber(value.text);
                }
                return invalid(c, "looking for beginning of value");
        }
    }

    // Reads `"key" :` and records the key on the object.
    Error parseMemberKey(Value& object) {
        skipSpace();
        if (pos_ == data_.size()) return unexpectedEnd();
        if (data_[pos_] != '"') return invalid(data_[pos_], "looking for beginning of object key string");
        std::string key;
        if (Error err = parseString(key)) return err;
        skipSpace();
        if (pos_ == data_.size()) return unexpectedEnd();
        if (data_[pos_] != ':') return invalid(data_[pos_], "after object key");
        ++pos_;
        object.keys.push_back(std::move(key));
        return std::nullopt;
    }

    Error parseLiteral(std::string_view word) {
        ++pos_;  // first letter already matched
        for (std::size_t k = 1; k < word.size(); ++k, ++pos_) {
            if (pos_ < data_.size() && data_[pos_] == word[k]) continue;
            std::string context = "in literal ";
            context.append(word).append(" (expecting '").append(1, word[k]).append("')");
            return invalidAtOrEnd(context);
        }
        return std::nullopt;
    }

    Error parseNumber(std::string& literal) {
        const std::size_t start = pos_;
        if (data_[pos_] == '-') {
            ++pos_;
            if (pos_ == data_.size() || !isDigit(data_[pos_])) return invalidAtOrEnd("in numeric literal");
        }
        if (data_[pos_] == '0') {
            ++pos_;
        } else {
            skipDigits();
        }
        if (pos_ < data_.size() && data_[pos_] == '.') {
            ++pos_;
            if (pos_ == data_.size() || !isDigit(data_[pos_])) {
                return invalidAtOrEnd("after decimal point in numeric literal");
            }
            skipDigits();
        }
        if (pos_ < data_.size() && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < data_.size() && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
            if (pos_ == data_.size() || !isDigit(data_[pos_])) return invalidAtOrEnd("in exponent of numeric literal");
            skipDigits();
        }
        literal.assign(data_.substr(start, pos_ - start));
        return std::nullopt;
    }

    // Decodes the string literal starting at the opening quote. Invalid UTF-8
    // becomes U+FFFD byte by byte; a lone surrogate escape becomes U+FFFD.
    Error parseString(std::string& out) {
        ++pos_;
        for (;;) {
            if (pos_ == data_.size()) return unexpectedEnd();
            const auto c = static_cast<unsigned char>(data_[pos_]);
            if (c == '"') {
                ++pos_;
                return std::nullopt;
            }
            if (c == '\\') {
                if (Error err = parseEscape(out)) return err;
                continue;
            }
            if (c < 0x20) return invalid(static_cast<char>(c), "in string literal");
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                ++pos_;
                continue;
            }
            const textutil::DecodedRune r = textutil::DecodeRune(data_.substr(pos_));
            textutil::AppendRune(out, r.rune);
            pos_ += r.size;
        }
    }

    Error parseEscape(std::string& out) {
        ++pos_;  // the backslash
        if (pos_ == data_.size()) return invalidAtOrEnd("in string escape code");
        const char e = data_[pos_++];
        switch (e) {
            case '"': out.push_back('"'); return std::nullopt;
            case '\\': out.push_back('\\'); return std::nullopt;
            case '/': out.push_back('/'); return std::nullopt;
            case 'b': out.push_back('\b'); return std::nullopt;
            case 'f': out.push_back('\f'); return std::nullopt;
            case 'n': out.push_back('\n'); return std::nullopt;
            case 'r': out.push_back('\r'); return std::nullopt;
            case 't': out.push_back('\t'); return std::nullopt;
            case 'u': break;
            default: --pos_; return invalid(e, "in string escape code");
        }
        char32_t rune = 0;
        for (int k = 0; k < 4; ++k, ++pos_) {
            if (pos_ == data_.size() || hexValue(data_[pos_]) < 0) {
                return invalidAtOrEnd("in \\u hexadecimal character escape");
            }
            rune = rune * 16 + static_cast<char32_t>(hexValue(data_[pos_]));
        }
        if (rune >= 0xD800 && rune <= 0xDFFF) {
            // A high surrogate joins a directly following low-surrogate escape;
            // anything else leaves U+FFFD and the next escape is read on its own.
            const char32_t low = peekEscapedUnit();
            if (rune <= 0xDBFF && low >= 0xDC00 && low <= 0xDFFF) {
                pos_ += 6;
                rune = 0x10000 + ((rune - 0xD800) << 10) + (low - 0xDC00);
            } else {
                rune = textutil::kRuneError;
            }
        }
        textutil::AppendRune(out, rune);
        return std::nullopt;
    }

    // The code unit of a `\uXXXX` escape starting here, or 0 when there is none.
    char32_t peekEscapedUnit() const {
        if (data_.size() - pos_ < 6 || data_[pos_] != '\\' || data_[pos_ + 1] != 'u') return 0;
        char32_t unit = 0;
        for (std::size_t k = pos_ + 2; k < pos_ + 6; ++k) {
            const int h = hexValue(data_[k]);
            if (h < 0) return 0;
            unit = unit * 16 + static_cast<char32_t>(h);
        }
        return unit;
    }

    void skipSpace() {
        while (pos_ < data_.size() && isSpace(data_[pos_])) ++pos_;
    }
    void skipDigits() {
        while (pos_ < data_.size() && isDigit(data_[pos_])) ++pos_;
    }

    static Error invalid(char c, std::string_view context) {
        std::string message = "invalid character ";
        message.append(quoteByte(static_cast<unsigned char>(c))).append(" ").append(context);
        return message;
    }
    // Input that ends inside a number, literal or escape reads as if a space
    // came next, which is what the message then names.
    Error invalidAtOrEnd(std::string_view context) const {
        return invalid(pos_ < data_.size() ? data_[pos_] : ' ', context);
    }
    static Error unexpectedEnd() { return std::string("unexpected end of JSON input"); }

    std::string_view data_;
    std::size_t pos_ = 0;
    ValueDone done_;
};

// --------------------------------------------------------------- decoding ----

// Key matching without regard to case: ASCII letters upper-cased, any other
// character mapped through lower then upper case, so that "ſ" (long s) matches
// "s" and the Kelvin sign matches "k", exactly as the format's reader matched.
std::string foldKey(std::string_view key) {
    std::string folded;
    folded.reserve(key.size());
    for (std::size_t i = 0; i < key.size();) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (c < 0x80) {
            folded.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c));
            ++i;
            continue;
        }
        const textutil::DecodedRune r = textutil::DecodeRune(key.substr(i));
        textutil::AppendRune(folded, textutil::ToUpperRune(textutil::ToLowerRune(r.rune)));
        i += r.size;
    }
    return folded;
}

// What a value is, in the words of a type error: "found the number 1.5".
std::string foundWord(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return v.boolean ? "true" : "false";
        case Value::Kind::Number: return "the number " + v.text;
        case Value::Kind::String: return "a text";
        case Value::Kind::Array: return "a list";
        case Value::Kind::Object: return "an object";
    }
    return "a value";
}

// A decimal integer as strconv would take it: optional sign, digits only.
bool parseInt64(std::string_view text, int64_t& out) {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return false;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc{} && res.ptr == text.data() + text.size();
}

// What a field holds, in plain words: "a whole number", "a list of texts".
template <class T>
struct TypeName;
template <>
struct TypeName<std::string> {
    static std::string get() { return "a text"; }
    static std::string plural() { return "texts"; }
};
template <>
struct TypeName<int64_t> {
    static std::string get() { return "a whole number"; }
    static std::string plural() { return "whole numbers"; }
};
template <>
struct TypeName<bool> {
    static std::string get() { return "true or false"; }
    static std::string plural() { return "true or false values"; }
};
template <class T>
struct TypeName<std::vector<T>> {
    static std::string get() { return "a list of " + TypeName<T>::plural(); }
    static std::string plural() { return "lists"; }
};
template <>
struct TypeName<SourceContextMap> {
    static std::string get() { return "an object of numbered source lines"; }
    static std::string plural() { return "objects"; }
};
template <class R>
struct TypeName {
    static std::string get() { return "an object"; }
    static std::string plural() { return "objects"; }
};

class Decoder {
public:
    Error decodeRoot(const Value& root, ValidationResult& result) {
        if (root.kind != Value::Kind::Object) return "a report must be a JSON object, found " + foundWord(root);
        return decodeRecord(root, result);
    }

    // Decodes one member of the report object, in the order of the text.
    Error decodeMember(const std::string& key, const Value& value, ValidationResult& result) {
        noteTopLevelKey(key);
        return decodeMemberOf(key, value, result);
    }

    // A member of the report object met but not decoded here (the results
    // list, whose elements are decoded one by one).
    void noteTopLevelKey(const std::string& key) {
        if (const json::Field<ValidationResult>* field = findField<ValidationResult>(key)) {
            seen_[static_cast<std::size_t>(field - json::Record<ValidationResult>::fields.data())] = true;
        }
    }

    // The keys a saved report always has that the object did not hold, in
    // the order they are written.
    std::vector<std::string_view> missingAlwaysWrittenKeys() const {
        std::vector<std::string_view> missing;
        const auto& fields = json::Record<ValidationResult>::fields;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].omit == json::Omit::Never && !seen_[i]) missing.push_back(fields[i].key);
        }
        return missing;
    }

    // The field of the report object that `key` names is its list of files.
    static bool namesResults(const std::string& key) {
        const json::Field<ValidationResult>* field = findField<ValidationResult>(key);
        using ResultsMember = std::vector<FileResult> ValidationResult::*;
        return field != nullptr && std::holds_alternative<ResultsMember>(field->member) &&
               std::get<ResultsMember>(field->member) == &ValidationResult::Results;
    }

    // Decodes element `index` of a results list over the entry already there,
    // as a whole list would be decoded.
    Error decodeResult(std::size_t index, const Value& value, ValidationResult& result) {
        std::vector<FileResult>& out = result.Results;
        if (index == out.size()) out.emplace_back();
        fields_.emplace_back("results[" + std::to_string(index) + "]");
        Error err = decode(value, out[index]);
        fields_.pop_back();
        return err;
    }

private:
    template <class R>
    Error decodeMemberOf(const std::string& key, const Value& value, R& record) {
        const json::Field<R>* field = findField<R>(key);
        if (field == nullptr) return std::nullopt;  // unknown keys are ignored
        fields_.emplace_back(field->key);
        Error err = std::visit(
            [&](auto member) {
                Error failed = decode(value, record.*member);
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(record.*member)>, std::string>) {
                    if (!failed && field->text == json::Text::FileName) {
                        record.*member = textutil::UnescapeName(record.*member);
                    }
                }
                return failed;
            },
            field->member);
        fields_.pop_back();
        return err;
    }

    template <class R>
    Error decodeRecord(const Value& object, R& record) {
        for (std::size_t m = 0; m < object.keys.size(); ++m) {
            if constexpr (std::is_same_v<R, ValidationResult>) noteTopLevelKey(object.keys[m]);
            if (Error err = decodeMemberOf(object.keys[m], object.items[m], record)) return err;
        }
        return std::nullopt;
    }

    // The exact key wins; otherwise the first field equal to it ignoring case.
    template <class R>
    static const json::Field<R>* findField(const std::string& key) {
        for (const json::Field<R>& field : json::Record<R>::fields) {
            if (field.key == key) return &field;
        }
        const std::string folded = foldKey(key);
        for (const json::Field<R>& field : json::Record<R>::fields) {
            if (foldKey(field.key) == folded) return &field;
        }
        return nullptr;
    }

    Error decode(const Value& v, std::string& out) {
        if (v.kind == Value::Kind::Null) return std::nullopt;
        if (v.kind != Value::Kind::String) return typeError(v, TypeName<std::string>::get());
        out = v.text;
        return std::nullopt;
    }

    // Equal texts (a rule's prose on every file it failed) share one copy.
    Error decode(const Value& v, SharedText& out) {
        if (v.kind == Value::Kind::Null) return std::nullopt;
        if (v.kind != Value::Kind::String) return typeError(v, TypeName<std::string>::get());
        out = v.text;
        texts_.Share(out);
        return std::nullopt;
    }

    Error decode(const Value& v, int64_t& out) {
        if (v.kind == Value::Kind::Null) return std::nullopt;
        if (v.kind != Value::Kind::Number) return typeError(v, TypeName<int64_t>::get());
        // Fractions, exponents and values past 64 bits are refused, not rounded.
        if (!parseInt64(v.text, out)) return typeError(v, TypeName<int64_t>::get());
        return std::nullopt;
    }

    Error decode(const Value& v, bool& out) {
        if (v.kind == Value::Kind::Null) return std::nullopt;
        if (v.kind != Value::Kind::Bool) return typeError(v, TypeName<bool>::get());
        out = v.boolean;
        return std::nullopt;
    }

    // Elements are decoded over the list's existing entries, then the list is
    // cut to the input's length; null empties the list.
    template <class T>
    Error decode(const Value& v, std::vector<T>& out) {
        if (v.kind == Value::Kind::Null) {
            out.clear();
            return std::nullopt;
        }
        if (v.kind != Value::Kind::Array) return typeError(v, TypeName<std::vector<T>>::get());
        if (out.size() > v.items.size()) out.resize(v.items.size());
        const std::size_t named = fields_.back().size();
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            if (i == out.size()) out.emplace_back();
            fields_.back().append("[").append(std::to_string(i)).append("]");
            Error err = decode(v.items[i], out[i]);
            fields_.back().resize(named);
            if (err) return err;
        }
        return std::nullopt;
    }

    Error decode(const Value& v, SourceContextMap& out) {
        if (v.kind == Value::Kind::Null) {
            out.clear();
            return std::nullopt;
        }
        if (v.kind != Value::Kind::Object) return typeError(v, TypeName<SourceContextMap>::get());
        for (std::size_t m = 0; m < v.keys.size(); ++m) {
            std::vector<std::string> lines;
            if (Error err = decode(v.items[m], lines)) return err;
            int64_t line = 0;
            if (!parseInt64(v.keys[m], line)) {
                return "field " + fieldPath() + " is keyed by line numbers, found the key " + textutil::Quote(v.keys[m]);
            }
            out[line] = std::move(lines);
        }
        return std::nullopt;
    }

    Error decode(const Value& v, std::optional<Coverage>& out) {
        if (v.kind == Value::Kind::Null) {
            out.reset();
            return std::nullopt;
        }
        if (v.kind != Value::Kind::Object) return typeError(v, TypeName<Coverage>::get());
        if (!out) out.emplace();
        return decodeRecord(v, *out);
    }

    // Records: an object fills the existing record key by key; null leaves it.
    template <class R>
    Error decode(const Value& v, R& out) {
        if (v.kind == Value::Kind::Null) return std::nullopt;
        if (v.kind != Value::Kind::Object) return typeError(v, TypeName<R>::get());
        return decodeRecord(v, out);
    }

    // "field results[2].errors[0].line expects a whole number, found true"
    Error typeError(const Value& found, std::string_view expected) const {
        return "field " + fieldPath() + " expects " + std::string(expected) + ", found " + foundWord(found);
    }

    std::string fieldPath() const {
        std::string path;
        for (const std::string& f : fields_) {
            if (!path.empty()) path += '.';
            path += f;
        }
        return path;
    }

    // The keys from the report's top level down to the value being decoded,
    // list positions appended to their key.
    std::vector<std::string> fields_;
    TextPool texts_;
    // Which fields of the report object its text named.
    std::array<bool, json::Record<ValidationResult>::fields.size()> seen_{};
};

// Both readers in one: `missingKeys`, when given, receives the keys every
// saved report has that the report object lacks, once the text is decoded.
Error decodeReport(std::string_view data, ValidationResult& result, const ReadProgress& progress,
                   std::vector<std::string_view>* missingKeys) {
    // Editors on some systems save UTF-8 with a byte-order mark in front.
    constexpr std::string_view kBOM = "\xEF\xBB\xBF";
    const std::size_t skipped = data.substr(0, kBOM.size()) == kBOM ? kBOM.size() : 0;
    data.remove_prefix(skipped);

    Value root;
    Decoder decoder;
    Error typeError;                  // the first one met, reported if the text parses
    const Value* streamed = nullptr;  // the results list whose elements are decoded one by one
    std::size_t streamedCount = 0;
    std::size_t told = 0;  // how far the caller was told the text has been read

    // Only values of a report object are decoded early: any other root is
    // decoded whole at the end, as before.
    const auto done = [&](const std::vector<Value*>& open, std::size_t pos) {
        if (open.front() != &root || root.kind != Value::Kind::Object) return;
        if (open.size() == 1) {
            // A member of the report is complete.
            const Value& value = root.items.back();
            if (!typeError) {
                if (&value == streamed) {
                    // Entries past the list's length are cut, as a whole list is.
                    result.Results.resize(streamedCount);
                    decoder.noteTopLevelKey(root.keys.back());
                } else {
                    typeError = decoder.decodeMember(root.keys.back(), value, result);
                }
            }
            streamed = nullptr;
            root.items.pop_back();
            root.keys.pop_back();
        } else if (open.size() == 2) {
            Value& list = *open[1];
            if (streamed != &list) {
                if (list.kind != Value::Kind::Array || !Decoder::namesResults(root.keys.back())) return;
                streamed = &list;
                streamedCount = 0;
            }
            // An element of the results list is complete.
            if (!typeError) typeError = decoder.decodeResult(streamedCount, list.items.back(), result);
            ++streamedCount;
            list.items.pop_back();
        } else {
            return;
        }
        if (progress && pos - told >= kProgressStep) {
            told = pos;
            progress(skipped + pos);
        }
    };
    if (Error err = Parser(data, done).parse(root)) return err;
    if (typeError) return typeError;
    if (Error err = decoder.decodeRoot(root, result)) return err;
    if (missingKeys != nullptr) *missingKeys = decoder.missingAlwaysWrittenKeys();
    return std::nullopt;
}

}  // namespace

Error DecodeJSONReport(std::string_view data, ValidationResult& result, const ReadProgress& progress) {
    return decodeReport(data, result, progress, nullptr);
}

Error DecodeSavedReport(std::string_view data, ValidationResult& result, const ReadProgress& progress) {
    std::vector<std::string_view> missing;
    if (Error err = decodeReport(data, result, progress, &missing)) return err;
    if (missing.empty()) return std::nullopt;
    std::string message = "not a valmoro JSON report: missing ";
    message += missing.size() == 1 ? "key " : "keys ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) message += ", ";
        message += missing[i];
    }
    return message;
}

}  // namespace valmoro::report
