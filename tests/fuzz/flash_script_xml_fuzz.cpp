// Fuzzes the ActionScript 1/2 XML classes: the first byte picks ignoreWhite, the rest is
// the text a movie's script hands to new XML. The script then writes the document back,
// copies it deep, lists its children and parses the copy's text again; its heap is
// collected between frames. The shared document reader is also checked on its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "flash/avm1/action_script_machine.h"
#include "flash/display/movie_runner.h"
#include "flash/movie/action_reader.h"
#include "flash/script_support/xml_document_parser.h"

namespace {

namespace op = flash::op;

// The bytes of a Push of strings and integers.
void Push(std::vector<uint8_t>& out, const std::vector<std::string>& strings, std::vector<int32_t> ints = {}) {
    std::vector<uint8_t> payload;
    for (const std::string& s : strings) {
        payload.push_back(0);
        payload.insert(payload.end(), s.begin(), s.end());
        payload.push_back(0);
    }
    for (int32_t v : ints) {
        payload.push_back(7);
        for (int k = 0; k < 4; ++k) payload.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    }
    out.push_back(op::Push);
    out.push_back(static_cast<uint8_t>(payload.size()));
    out.push_back(static_cast<uint8_t>(payload.size() >> 8));
    out.insert(out.end(), payload.begin(), payload.end());
}

// object.method() with no arguments, the result left on the stack.
void CallMethod(std::vector<uint8_t>& out, const std::string& object, const std::string& method) {
    Push(out, {}, {0});
    Push(out, {object});
    out.push_back(op::GetVariable);
    Push(out, {method});
    out.push_back(op::CallMethod);
}

// var name = value-on-stack
void Define(std::vector<uint8_t>& out, const std::string& name, const std::vector<uint8_t>& value) {
    Push(out, {name});
    out.insert(out.end(), value.begin(), value.end());
    out.push_back(op::DefineLocal);
}

void CheckReader(const std::u16string& text, bool ignoreWhite) {
    flash::script_support::XmlDocumentResult r = flash::script_support::ParseXmlDocument(text, ignoreWhite);
    // Parents come before their children, and every node has at most one parent.
    std::vector<uint8_t> seen(r.nodes.size(), 0);
    for (size_t t : r.top) {
        if (t >= r.nodes.size() || seen[t]++) __builtin_trap();
    }
    for (size_t i = 0; i < r.nodes.size(); ++i) {
        for (size_t c : r.nodes[i].children)
            if (c <= i || c >= r.nodes.size() || seen[c]++) __builtin_trap();
    }
    if (r.status > 0 || r.status < -10) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 40000) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckReader(std::u16string(text.begin(), text.end()), data[0] & 1);
    text = text.substr(0, text.find('\0'));  // a pushed string ends at its first zero byte

    std::vector<uint8_t> code;
    std::vector<uint8_t> make;
    Push(make, {}, {0});
    Push(make, {"XML"});
    make.push_back(op::NewObject);
    Define(code, "x", make);
    Push(code, {"x"});
    code.push_back(op::GetVariable);
    Push(code, {"ignoreWhite"}, {data[0] & 1});
    code.push_back(op::SetMember);
    Push(code, {text}, {1});
    Push(code, {"x"});
    code.push_back(op::GetVariable);
    Push(code, {"parseXML"});
    code.push_back(op::CallMethod);
    code.push_back(op::Pop);
    std::vector<uint8_t> clone;
    Push(clone, {}, {1, 1});  // cloneNode(true)
    Push(clone, {"x"});
    clone.push_back(op::GetVariable);
    Push(clone, {"cloneNode"});
    clone.push_back(op::CallMethod);
    Define(code, "c", clone);
    std::vector<uint8_t> written;
    CallMethod(written, "c", "toString");
    Define(code, "s", written);
    Push(code, {"s"});
    code.push_back(op::GetVariable);
    Push(code, {}, {1});
    Push(code, {"x"});
    code.push_back(op::GetVariable);
    Push(code, {"parseXML"});
    code.push_back(op::CallMethod);
    code.push_back(op::Pop);
    Push(code, {"c"});
    code.push_back(op::GetVariable);
    Push(code, {"childNodes"});
    code.push_back(op::GetMember);
    code.push_back(op::Pop);
    Push(code, {"x"});
    code.push_back(op::GetVariable);
    code.push_back(op::Trace);
    code.push_back(0);
    if (code.size() > 0xFFFF) return 0;

    flash::Movie movie;
    movie.header.version = 8;
    movie.header.frame = {0, 2000, 0, 2000};
    movie.header.frameRate = 12 << 8;
    movie.header.frameCount = 2;
    movie.limits.script.instructionsPerFrame = 200000;
    movie.limits.script.heapObjects = 100000;
    movie.limits.script.stringBytes = 1 << 18;
    movie.hasScripts = true;
    movie.root.frameCount = 2;
    movie.root.frames.resize(2);
    movie.root.frames[0].push_back(flash::ActionCommand{flash::ReadActions(code, 1 << 16)});
    flash::MovieRunner runner(movie, flash::NewActionScriptMachine(movie));
    flash::StageState state = runner.Load();
    for (int frame = 0; frame < 2; ++frame) runner.Tick(state, std::nullopt);
    return 0;
}
