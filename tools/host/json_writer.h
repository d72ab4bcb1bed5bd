// A small streaming JSON writer (objects, arrays, strings, numbers, booleans, null),
// indented two spaces; non-finite numbers are written as null to stay valid JSON.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vhost
{
// Builds JSON straight onto a stream, with no tree in memory. Begin, key, value and end calls must
// come in document order. Each value passes through separate(), which writes the comma, line break
// and indent due before it, while depth remembers which containers are open and whether each has
// an item yet. beginObject(), key("a"), value(1), endObject() gives an opening brace, an indented
// "a": 1 on its own line, and a closing brace on the next.
class JsonWriter
{
public:
    explicit JsonWriter (std::ostream& out) : stream (out) {}
    // The closing line break is written only when every container has been closed. The stream is
    // held by reference, so it must outlive the writer.
    ~JsonWriter() { if (depth.empty()) stream << '\n'; }

    JsonWriter& beginObject() { open ('{'); return *this; }
    JsonWriter& endObject() { close ('}'); return *this; }
    JsonWriter& beginArray() { open ('['); return *this; }
    JsonWriter& endArray() { close (']'); return *this; }

    JsonWriter& key (std::string_view name)
    {
        // This writes the comma and indent for the whole pair. Setting afterKey then keeps the
        // value that follows on the same line.
        separate();
        writeString (name);
        stream << ": ";
        afterKey = true;
        return *this;
    }

    JsonWriter& value (std::string_view text) { separate(); writeString (text); return *this; }
    JsonWriter& value (const std::string& text) { return value (std::string_view (text)); }
    // Without this overload a string literal would convert to bool in preference to string_view
    // and print as true. The pointer must not be null.
    JsonWriter& value (const char* text) { return value (std::string_view (text)); }
    JsonWriter& value (bool flag) { separate(); stream << (flag ? "true" : "false"); return *this; }
    JsonWriter& value (std::nullptr_t) { separate(); stream << "null"; return *this; }
    // An int converts equally well to bool, a 64-bit integer or double, so without its own
    // overload the call would be ambiguous.
    JsonWriter& value (int number) { return value ((std::int64_t) number); }
    JsonWriter& value (std::int64_t number) { separate(); stream << number; return *this; }
    JsonWriter& value (std::uint32_t number) { return value ((std::int64_t) number); }

    JsonWriter& value (double number)
    {
        separate();
        if (! std::isfinite (number))
        {
            stream << "null";
            return *this;
        }
        char text[32];
        // Seventeen significant digits identify any double, so this text is the fallback when none
        // of the shorter ones reads back exactly. 0.1 stops at precision 1 as 0.1, where this
        // would give 0.10000000000000001; 100 becomes 1e+02, which is also valid JSON.
        std::snprintf (text, sizeof (text), "%.17g", number);
        // Shortest text that reads back to the same double.
        for (int precision = 1; precision < 17; ++precision)
        {
            char shorter[32];
            std::snprintf (shorter, sizeof (shorter), "%.*g", precision, number);
            const double readBack = std::strtod (shorter, nullptr);
            if (std::memcmp (&readBack, &number, sizeof (double)) == 0)   // bitwise: exact round trip
            {
                stream << shorter;
                return *this;
            }
        }
        stream << text;
        return *this;
    }

    template <typename T>
    JsonWriter& field (std::string_view name, const T& v) { key (name); return value (v); }

    JsonWriter& stringArray (std::string_view name, const std::vector<std::string>& items)
    {
        key (name).beginArray();
        for (const auto& item : items)
            value (item);
        return endArray();
    }

private:
    struct Level { char closer; bool empty; };

    void open (char opener)
    {
        separate();
        stream << opener;
        depth.push_back ({ opener == '{' ? '}' : ']', true });
    }

    void close (char closer)
    {
        // There must be an open container here. The level is removed before the line break, so the
        // closing bracket lines up with the line that opened it; an empty container closes on the
        // same line, as {} or [].
        const bool wasEmpty = depth.back().empty;
        depth.pop_back();
        if (! wasEmpty)
            newline();
        stream << closer;
    }

    void separate()
    {
        // A value after its key needs no comma or line break: the key has already written them.
        if (afterKey)
        {
            afterKey = false;
            return;
        }
        if (depth.empty())
            return;
        if (! depth.back().empty)
            stream << ',';
        depth.back().empty = false;
        newline();
    }

    void newline()
    {
        stream << '\n';
        for (size_t i = 0; i < depth.size(); ++i)
            stream << "  ";
    }

    void writeString (std::string_view text)
    {
        stream << '"';
        for (char character : text)
        {
            // Where char is signed, bytes of multi-byte UTF-8 characters are negative and would
            // pass for control characters below 0x20.
            const auto c = (unsigned char) character;
            switch (c)
            {
                case '"':  stream << "\\\""; break;
                case '\\': stream << "\\\\"; break;
                case '\n': stream << "\\n"; break;
                case '\r': stream << "\\r"; break;
                case '\t': stream << "\\t"; break;
                default:
                    if (c < 0x20)
                    {
                        char escaped[8];
                        std::snprintf (escaped, sizeof (escaped), "\\u%04x", c);
                        stream << escaped;
                    }
                    else
                    {
                        stream << (char) c;   // UTF-8 passes through unchanged
                    }
            }
        }
        stream << '"';
    }

    std::ostream& stream;
    std::vector<Level> depth;
    bool afterKey = false;
};
} // namespace vhost
