#pragma once
// The PDF objects the document writer builds in memory; each writes its own body.
// Numbering, the "N 0 obj" framing and the cross-reference table are the writer's.
// Every write is checked: a short write raises EWriteError.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
class TStream;
}

namespace pagewriters {

class TPdfObject {
public:
    virtual ~TPdfObject() = default;
    // Records the stream position in FileOffset, then writes the body.
    virtual void WriteToStream(platform::TStream& stream) = 0;

    int32_t ObjectNumber = 0;  // 0 for a direct object
    int64_t FileOffset = 0;
};

using TPdfObjectPtr = std::unique_ptr<TPdfObject>;

class TPdfRefObject : public TPdfObject {
public:
    TPdfRefObject(int32_t number, int32_t generation) : number_(number), generation_(generation) {}
    void WriteToStream(platform::TStream& stream) override;

private:
    int32_t number_;
    int32_t generation_;
};

class TPdfBooleanObject : public TPdfObject {
public:
    explicit TPdfBooleanObject(bool value) : value_(value) {}
    void WriteToStream(platform::TStream& stream) override;

private:
    bool value_;
};

class TPdfNumericObject : public TPdfObject {
public:
    explicit TPdfNumericObject(double value) : value_(value) {}
    void WriteToStream(platform::TStream& stream) override;

private:
    double value_;
};

// Text is UTF-8: plain ASCII becomes a literal string, anything else a UTF-16 string.
class TPdfStringObject : public TPdfObject {
public:
    explicit TPdfStringObject(std::string text) : text_(std::move(text)) {}
    void WriteToStream(platform::TStream& stream) override;

private:
    std::string text_;
};

class TPdfNameObject : public TPdfObject {
public:
    explicit TPdfNameObject(std::string text) : text_(std::move(text)) {}
    void WriteToStream(platform::TStream& stream) override;

private:
    std::string text_;
};

class TPdfArrayObject : public TPdfObject {
public:
    void Add(TPdfObjectPtr element) { elements_.push_back(std::move(element)); }
    int Count() const { return static_cast<int>(elements_.size()); }
    void WriteToStream(platform::TStream& stream) override;

private:
    std::vector<TPdfObjectPtr> elements_;
};

class TPdfDictionaryObject : public TPdfObject {
public:
    void Add(std::string key, TPdfObjectPtr value);
    void Insert(int index, std::string key, TPdfObjectPtr value);
    // Replaces the value of key in place, or adds the pair when the key is new.
    void Set(std::string_view key, TPdfObjectPtr value);
    TPdfObject* Find(std::string_view key) const;
    int Count() const { return static_cast<int>(pairs_.size()); }
    void WriteToStream(platform::TStream& stream) override;

private:
    std::vector<std::pair<std::string, TPdfObjectPtr>> pairs_;
};

class TPdfStreamObject : public TPdfObject {
public:
    TPdfStreamObject();
    explicit TPdfStreamObject(std::vector<uint8_t> data);
    TPdfStreamObject(const void* data, size_t length);

    TPdfDictionaryObject& Dictionary() { return dictionary_; }
    const std::vector<uint8_t>& Data() const { return data_; }
    // Sets Length to the data's length, then writes the dictionary and the data.
    void WriteToStream(platform::TStream& stream) override;

private:
    TPdfDictionaryObject dictionary_;
    std::vector<uint8_t> data_;
};

// Shorthands for building dictionaries.
TPdfObjectPtr PdfName(std::string text);
TPdfObjectPtr PdfNumber(double value);
TPdfObjectPtr PdfRef(int32_t number);
TPdfObjectPtr PdfString(std::string text);

// Text helpers.
void PdfWriteText(platform::TStream& stream, std::string_view text);
void PdfWriteLine(platform::TStream& stream, std::string_view text);
std::string PdfHexOfBytes(std::string_view text);
// True when the text holds anything beyond ASCII (it then goes out as UTF-16).
bool PdfHasDoubleByte(std::string_view text);
// FEFF001B4742001B: byte-order mark and the language escape with "GB".
std::string PdfLanguageEscape();
// UTF-8 text as UTF-16 code units, four upper-case hexadecimal digits each.
std::string PdfUtf16Hex(std::string_view text);
// Integral values as integers; others with "." and at most 15 significant digits.
std::string PdfNumberText(double value);
// Appends object to the list and numbers it with the new count.
void PdfRegisterObject(std::vector<TPdfObject*>& objects, TPdfObject& object);

}  // namespace pagewriters
