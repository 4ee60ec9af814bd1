/*
 * Writes PDF objects as text to a stream and holds the helpers for their encoding: numbers, names
 * with # escapes, literal or UTF-16 hex strings. Each object's WriteToStream records the stream
 * position where its text starts in FileOffset before writing. Dictionaries keep keys in insertion
 * order and write each value through its own WriteToStream, as arrays do. A stream object writes
 * its dictionary with Length set to the data size, then the raw data.
 */
#include "pagewriters/pdf_objects.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "pagewriters/writer_progress.h"
#include "platform/streams.h"

namespace pagewriters {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Four hex digits, most significant first: 0xE9 gives 00E9.
void AppendHex4(std::string& out, uint32_t unit)
{
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHexDigits[(unit >> shift) & 0xF];
}

// Next code point of UTF-8 text; malformed bytes give U+FFFD and move on by one.
uint32_t NextCodePoint(std::string_view text, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    int extra = 0;
    uint32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // There are too few bytes left for the continuation bytes: a lone C3 at the end gives U+FFFD.
    if (i + static_cast<size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // For C3 A9 the lead gives 0x03 and the continuation adds 6 bits: (0x03 << 6) | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms, values past U+10FFFF and surrogates are refused: C0 80 decodes to 0, below
    // the 0x80 minimum for two bytes, so it gives U+FFFD.
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

// The delimiters and # must be escaped inside a name; the terminating null of the literal never
// matches because it is searched only for non-zero bytes, which come here from 0x21 to 0x7E.
bool IsNameDelimiter(uint8_t c) { return std::strchr("()<>[]{}/%#", c) != nullptr; }

}  // namespace

void PdfWriteText(platform::TStream& stream, std::string_view text) { CheckedWrite(stream, text.data(), text.size()); }

void PdfWriteLine(platform::TStream& stream, std::string_view text)
{
    PdfWriteText(stream, text);
    PdfWriteText(stream, "\n");
}

std::string PdfHexOfBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto b = static_cast<uint8_t>(c);
        out += kHexDigits[b >> 4];
        out += kHexDigits[b & 0xF];
    }
    return out;
}

bool PdfHasDoubleByte(std::string_view text)
{
    for (char c : text) {
        if (static_cast<uint8_t>(c) >= 0x80)
            return true;
    }
    return false;
}

std::string PdfLanguageEscape()
{
    // Starts each hex text string: the byte-order mark FEFF, then the language code GB between two
    // 001B escapes, giving FEFF001B4742001B.
    std::string escape = "FEFF001B";
    escape += PdfHexOfBytes("GB");
    escape += "001B";
    return escape;
}

std::string PdfUtf16Hex(std::string_view text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const uint32_t cp = NextCodePoint(text, i);
        // Code points above U+FFFF become a surrogate pair: U+1F600 gives 0xF600, so D800 + 0x3D =
        // D83D and DC00 + 0x200 = DE00.
        if (cp >= 0x10000) {
            AppendHex4(out, 0xD800 + ((cp - 0x10000) >> 10));
            AppendHex4(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            AppendHex4(out, cp);
        }
    }
    return out;
}

std::string PdfNumberText(double value)
{
    char buf[64];
    std::to_chars_result r{};
    // Whole values below 1e15 print as integers (595.0 gives 595); others print in general form
    // with 15 significant digits.
    if (std::trunc(value) == value && std::fabs(value) < 1e15)
        r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
    else
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, r.ptr);
}

void PdfRegisterObject(std::vector<TPdfObject*>& objects, TPdfObject& object)
{
    // Object numbers are positions in the list counting from 1, so the first registered object is
    // number 1.
    objects.push_back(&object);
    object.ObjectNumber = static_cast<int32_t>(objects.size());
}

TPdfObjectPtr PdfName(std::string text) { return std::make_unique<TPdfNameObject>(std::move(text)); }
TPdfObjectPtr PdfNumber(double value) { return std::make_unique<TPdfNumericObject>(value); }
TPdfObjectPtr PdfRef(int32_t number) { return std::make_unique<TPdfRefObject>(number, 0); }
TPdfObjectPtr PdfString(std::string text) { return std::make_unique<TPdfStringObject>(std::move(text)); }

void TPdfRefObject::WriteToStream(platform::TStream& stream)
{
    FileOffset = stream.Position();
    PdfWriteText(stream, std::to_string(number_) + " " + std::to_string(generation_) + " R");
}

void TPdfBooleanObject::WriteToStream(platform::TStream& stream)
{
    FileOffset = stream.Position();
    PdfWriteText(stream, value_ ? "true" : "false");
}

void TPdfNumericObject::WriteToStream(platform::TStream& stream)
{
    FileOffset = stream.Position();
    PdfWriteText(stream, PdfNumberText(value_));
}

void TPdfStringObject::WriteToStream(platform::TStream& stream)
{
    FileOffset = stream.Position();
    // Any byte of 0x80 or above switches the whole string to UTF-16 hex; pure ASCII text stays a
    // literal string.
    if (PdfHasDoubleByte(text_)) {
        std::string hex = "<";
        hex += PdfLanguageEscape();
        hex += PdfUtf16Hex(text_);
        hex += '>';
        PdfWriteText(stream, hex);
        return;
    }
    std::string out = "(";
    // Parentheses and backslashes are escaped so the literal stays balanced: a(b is written as
    // (a\(b).
    for (char c : text_) {
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '(': out += "\\("; break;
        case ')': out += "\\)"; break;
        case '\\': out += "\\\\"; break;
        default: out += c; break;
        }
    }
    out += ')';
    PdfWriteText(stream, out);
}

void TPdfNameObject::WriteToStream(platform::TStream& stream)
{
    FileOffset = stream.Position();
    std::string out = "/";
    for (char c : text_) {
        const auto b = static_cast<uint8_t>(c);
        // Bytes outside 0x21 to 0x7E and the delimiters become #XX: the name A B is written as
        // /A#20B.
        if (b < 0x21 || b > 0x7E || IsNameDelimiter(b)) {
            out += '#';
            out += kHexDigits[b >> 4];
            out += kHexDigits[b & 0xF];
        } else {
            out += c;
        }
    }
    PdfWriteText(stream, out);
}

void TPdfArrayObject::WriteToStream(platform::TStream& stream)
{
    FileOffset = stream.Position();
    PdfWriteText(stream, "[");
    // A space follows each element, the last one included: [1 2 ].
    for (const TPdfObjectPtr& element : elements_) {
        element->WriteToStream(stream);
        PdfWriteText(stream, " ");
    }
    PdfWriteText(stream, "]");
}

void TPdfDictionaryObject::Add(std::string key, TPdfObjectPtr value)
{
    // Add does not check for an existing key, so a key can appear twice; Set replaces one instead.
    pairs_.emplace_back(std::move(key), std::move(value));
}

void TPdfDictionaryObject::Insert(int index, std::string key, TPdfObjectPtr value)
{
    pairs_.emplace(pairs_.begin() + index, std::move(key), std::move(value));
}

// Replaces the first pair with this key in place, keeping its position, or appends the key when
// there is none.
void TPdfDictionaryObject::Set(std::string_view key, TPdfObjectPtr value)
{
    for (auto& pair : pairs_) {
        if (pair.first == key) {
            pair.second = std::move(value);
            return;
        }
    }
    Add(std::string(key), std::move(value));
}

// Returns the first match, or null when the key is absent; the dictionary keeps ownership.
TPdfObject* TPdfDictionaryObject::Find(std::string_view key) const
{
    for (const auto& pair : pairs_) {
        if (pair.first == key)
            return pair.second.get();
    }
    return nullptr;
}

void TPdfDictionaryObject::WriteToStream(platform::TStream& stream)
{
    FileOffset = stream.Position();
    PdfWriteText(stream, "<< ");
    for (const auto& [key, value] : pairs_) {
        PdfWriteText(stream, "/");
        PdfWriteText(stream, key);
        PdfWriteText(stream, " ");
        value->WriteToStream(stream);
        PdfWriteText(stream, "\n");
    }
    PdfWriteText(stream, ">>");
}

// Length is added as the first key with 0 so that WriteToStream can replace it in place with the
// real size.
TPdfStreamObject::TPdfStreamObject() { dictionary_.Add("Length", PdfNumber(0)); }

TPdfStreamObject::TPdfStreamObject(std::vector<uint8_t> data) : data_(std::move(data))
{
    dictionary_.Add("Length", PdfNumber(0));
}

TPdfStreamObject::TPdfStreamObject(const void* data, size_t length)
    : data_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length)
{
    dictionary_.Add("Length", PdfNumber(0));
}

void TPdfStreamObject::WriteToStream(platform::TStream& stream)
{
    FileOffset = stream.Position();
    // Length is set from the data at the time of writing, so data changed after construction is
    // still counted correctly.
    dictionary_.Set("Length", PdfNumber(static_cast<double>(data_.size())));
    dictionary_.WriteToStream(stream);
    PdfWriteText(stream, "\nstream\n");
    CheckedWrite(stream, data_.data(), data_.size());
    PdfWriteText(stream, "\nendstream");
}

}  // namespace pagewriters
